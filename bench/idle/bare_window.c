/* The yardstick of the idle benchmark: the least a GTK 3 + WebKitGTK 4.1 window costs. One
 * 1280 x 800 window around one web view with WebKit's defaults, showing about:blank, or with
 * --serve FOLDER the built page served from that folder through a custom scheme (as the launcher
 * serves its embedded page), so that both load the same page the same way.
 *
 *   bare_window [--serve FOLDER]
 *
 * Prints "loaded <seconds since the epoch>" (wall clock, microseconds) once the main frame has
 * finished loading, and runs until the window is closed or the process is ended. */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define SCHEME "bare"

static const char* content_type(const char* path) {
    const char* dot = strrchr(path, '.');
    if (!dot) return "application/octet-stream";
    static const char* const types[][2] = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
        {".png", "image/png"},  {".jpg", "image/jpeg"},     {".svg", "image/svg+xml"},
        {".woff2", "font/woff2"}, {".json", "application/json"}, {".ico", "image/x-icon"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(types); i++) {
        if (strcmp(dot, types[i][0]) == 0) return types[i][1];
    }
    return "application/octet-stream";
}

/* Any path that names no file gets index.html, as the launcher's page expects. */
static void serve(WebKitURISchemeRequest* request, gpointer data) {
    const char* folder = data;
    const char* path = webkit_uri_scheme_request_get_path(request);
    gchar* file = g_build_filename(folder, path && path[0] ? path : "/", NULL);
    if (strstr(path ? path : "", "..") || !g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
        g_free(file);
        file = g_build_filename(folder, "index.html", NULL);
    }
    gchar* body = NULL;
    gsize size = 0;
    GError* error = NULL;
    if (!g_file_get_contents(file, &body, &size, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, content_type(file));
    g_object_unref(stream);
    g_free(file);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event != WEBKIT_LOAD_FINISHED) return;
    printf("loaded %.6f\n", (double)g_get_real_time() / 1e6);
    fflush(stdout);
}

int main(int argc, char** argv) {
    const char* folder = NULL;
    if (argc == 3 && strcmp(argv[1], "--serve") == 0) {
        folder = argv[2];
    } else if (argc != 1) {
        fprintf(stderr, "usage: %s [--serve FOLDER]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);

    WebKitWebContext* context = webkit_web_context_get_default();
    if (folder) {
        webkit_web_context_register_uri_scheme(context, SCHEME, serve, (gpointer)folder, NULL);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
    }
    GtkWidget* view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare-webkit-window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), folder ? SCHEME "://localhost/index.html" : "about:blank");
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
