// Compiled into every library outside src/platform (src/CMakeLists.txt). The toolkits' headers are
// on the platform library's include path only, so any other layer that could include one of them
// stops the build here, before it can come to depend on the toolkit instead of on our own headers.
#if __has_include(<glib.h>) || __has_include(<glib-object.h>) || __has_include(<gio/gio.h>)
#error "GLib's headers are on the include path of a library outside src/platform"
#endif
#if __has_include(<gtk/gtk.h>) || __has_include(<gdk/gdk.h>) || __has_include(<cairo.h>) || \
    __has_include(<pango/pango.h>)
#error "GTK's headers are on the include path of a library outside src/platform"
#endif
#if __has_include(<webkit2/webkit2.h>) || __has_include(<jsc/jsc.h>) || __has_include(<libsoup/soup.h>)
#error "WebKit's headers are on the include path of a library outside src/platform"
#endif
#if __has_include(<libsecret/secret.h>)
#error "libsecret's headers are on the include path of a library outside src/platform"
#endif
