/*
 * Hosts the launcher's page in one GTK window with a WebKitGTK view and connects the page to
 * native code. A call from the page arrives as a script message, is checked for its origin and
 * token, and goes to the command router or to a registered facility. The answer travels back
 * through a reply channel that moves it to the main thread, and events reach the page as scripts
 * evaluated in the view. ApplicationBuilder::build makes the host and calls create, which sets up
 * the objects and signals; run then loads the page and blocks in the GTK main loop until the
 * window is destroyed.
 */
#include "platform/application.h"

#include <string.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/build_info.h"
#include "lib/log/log.h"
#include "platform/asset_scheme.h"
#include "platform/main_thread.h"
#include "platform/navigation_policy.h"
#include "platform/opener_facility.h"
#include "platform/page_message.h"
#include "platform/page_script.h"
#include "platform/render_mode.h"
#include "platform/test_hooks.h"
#include "platform/webkit_compat.h"

namespace brisvale::platform {
namespace {

// Sends events to every webview. Views are listed and used on the main thread only.
class WebViewEvents final : public AppHandle {
public:
    void add_view(WebKitWebView* view) {
        views_.push_back(view);
        g_object_weak_ref(
            G_OBJECT(view),
            [](gpointer self, GObject* gone) {
                // The view is already being disposed of when this runs, so its pointer is only
                // compared, never used.
                auto& views = static_cast<WebViewEvents*>(self)->views_;
                std::erase(views, reinterpret_cast<WebKitWebView*>(gone));
            },
            this);
    }

    void emit(std::string_view event, const Json& payload) override {
        // The `replace` handler turns invalid UTF-8 into U+FFFD where dump() would otherwise
        // throw. Both texts are made on the calling thread, so only a finished string crosses to
        // the main thread.
        const auto script = event_script(Json(std::string(event)).dump(-1, ' ', false, Json::error_handler_t::replace),
                                         payload.dump(-1, ' ', false, Json::error_handler_t::replace));
        // The shared pointer keeps this object alive until the queued work has run, even if the
        // caller drops its handle at once.
        auto self = std::static_pointer_cast<WebViewEvents>(shared_from_this());
        run_on_main_thread([self, script] {
            for (auto* view : self->views_) compat::evaluate_script(view, script);
        });
    }

private:
    std::vector<WebKitWebView*> views_;
};

// One page call's answer channel. Answered and released on the main thread only, whichever
// thread the handler finished on.
//
// The answer goes back as the text of an error reply, never as a JavaScript value. A value would
// be made in the JSC context of the message, in this process, and WebKit reads it back under the
// context it holds when the answer comes; it drops that context after ten seconds without a
// message and makes a new one, with a VM of its own. An answer that comes later (a download, a
// check against a stalled mirror) would hand it a value of a VM it has left, which JSC does not
// survive: the heap is corrupted and the launcher ends in a crash inside JavaScriptCore. A text
// is copied as it is, whenever it is sent; the page-side interface reads the envelope from the
// error's message.
class PendingReply {
public:
    explicit PendingReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
    // The pointer is copied out because the queued function may run after this object is gone. The
    // unref takes back the reference taken in the constructor.
    ~PendingReply() {
        auto* reply = reply_;
        run_on_main_thread([reply] { webkit_script_message_reply_unref(reply); });
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const std::string& envelope) {
        // The first answer wins. A handler that replies and then throws leads to a second answer,
        // which is dropped here. The flag needs no lock, as it is touched on the main thread only.
        if (answered_) return;
        answered_ = true;
        webkit_script_message_reply_return_error_message(reply_, envelope.c_str());
    }

private:
    WebKitScriptMessageReply* reply_;
    bool answered_ = false;
};

ReplyFn reply_channel(WebKitScriptMessageReply* reply) {
    // The returned function may be copied and kept by a handler on any thread; the copies, and the
    // work queued below, share this one object, and the WebKit reply is released when the last of
    // them is gone.
    auto pending = std::make_shared<PendingReply>(reply);
    return [pending](CommandReply result) {
        auto envelope = reply_envelope(result);
        run_on_main_thread([pending, envelope = std::move(envelope)] { pending->answer(envelope); });
    };
}

std::string data_folder(const char* base) {
    gchar* path = g_build_filename(base, "brisvale-launcher", nullptr);
    std::string folder(path);
    g_free(path);
    // Folders created here are open to their owner only; one that already exists keeps its mode.
    g_mkdir_with_parents(folder.c_str(), 0700);
    return folder;
}

// Signal handlers receive this object as a raw pointer, so it must keep its address and outlive
// the GTK and WebKit objects that call it.
class GtkHost final : public Application {
public:
    GtkHost(AppContext context, FacilityRegistry registry, CommandRouter router, HostOptions options)
        : context_(std::move(context)),
          registry_(std::move(registry)),
          router_(std::move(router)),
          options_(options),
          token_(new_page_token()),
          events_(std::make_shared<WebViewEvents>()) {
        // Outside automation this stays null, and the facility context then carries a null pointer
        // for the hooks.
        if (options_.automation) test_hooks_ = std::make_unique<TestHooks>();
    }

    Result<Unit, std::string> create() {
        // Has to come before any widget is made; without a usable display it returns false, and
        // start-up ends with an error text.
        if (!gtk_init_check(nullptr, nullptr)) return Err(std::string("cannot open the display"));

        const auto data_dir = data_folder(g_get_user_data_dir());
        const auto cache_dir = data_folder(g_get_user_cache_dir());
        web_context_ = compat::new_persistent_context(data_dir.c_str(), cache_dir.c_str());
        // The scheme has to be known to the context before run() loads the page. build() has
        // already refused a null `assets`.
        register_asset_scheme(web_context_, *context_.assets);
        if (options_.automation) {
            webkit_web_context_set_automation_allowed(web_context_, TRUE);
            g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
        }

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const std::string handler(kMessageHandlerName);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
        // The part after "::" is the signal's detail, so the callback runs only for messages
        // posted to this handler name.
        g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                         G_CALLBACK(on_script_message), this);
        const bool gpu = has_gpu_render_node();
        const PaintMode paint =
            paint_mode(gpu, g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), g_getenv("WEBKIT_FORCE_COMPOSITING_MODE"));
        const auto script_text = page_script(token_, options_.automation, paint);
        // Document start puts the script in place before the page's own scripts run. The top-frame
        // limit keeps it, and the token it is made with, out of embedded frames.
        WebKitUserScript* script =
            webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, options_.automation);
        // Three cases: without a render node and with software painting, compositing is switched
        // off; without a node but with another paint mode, WebKit's policy is left alone and the
        // override is logged; with a node, nothing is changed here.
        if (!gpu && paint == PaintMode::software) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            log::info(log::kLibTarget, "no GPU render node: the page is painted without compositing");
        } else if (!gpu) {
            log::info(log::kLibTarget, "no GPU render node, but WEBKIT_FORCE_COMPOSITING_MODE keeps compositing on");
        }

        // The context, the content manager and the automation flag can be given only while the
        // view is constructed, so they have to be ready by now and cannot be swapped later.
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                             content, "settings", settings, "is-controlled-by-automation",
                                             options_.automation ? TRUE : FALSE, nullptr));
        // The view holds its own references to both objects, so the ones from their creation are
        // given back.
        g_object_unref(content);
        g_object_unref(settings);
        events_->add_view(view_);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
        // The time from process start to this line is the start-up cost (bench/idle reads it).
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                             if (event != WEBKIT_LOAD_FINISHED) return;
                             const char* uri = webkit_web_view_get_uri(view);
                             log::debug(log::kLibTarget, "page loaded", {log::text("uri", uri ? uri : "")});
                         }),
                         nullptr);
        // The page may not change the window: no full screen on request (returning TRUE refuses).
        g_signal_connect(view_, "enter-fullscreen",
                         G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean { return TRUE; }), nullptr);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(window_);
        gtk_widget_set_name(window_, context_.window.label.c_str());
        gtk_window_set_title(window, context_.window.title.c_str());
        gtk_window_set_default_size(window, static_cast<int>(context_.window.width),
                                    static_cast<int>(context_.window.height));
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(context_.window.min_width);
        hints.min_height = static_cast<int>(context_.window.min_height);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        set_icon(window);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        // Destroying the window ends gtk_main(), which is what lets run() return.
        g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        // The driver closes its browsing context through the view; the window goes with it. The
        // page's own window.close() leaves the window alone.
        if (options_.automation) g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

        // Made last because it takes the window. The navigation and message callbacks dereference
        // it, and they have no page to serve until run() starts the load.
        facility_context_ =
            std::make_unique<FacilityContext>(FacilityContext{context_, events_, window, test_hooks_.get()});
        return ok_unit;
    }

    int run() override {
        const std::string page = std::string(kAppOrigin) + "/" + context_.window.page;
        webkit_web_view_load_uri(view_, page.c_str());
        gtk_widget_show_all(window_);
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        gtk_main();
        return 0;
    }

private:
    void set_icon(GtkWindow* window) {
        const int size = assets::kWindowIconSize;
        // The pixbuf below reads four bytes per pixel on trust, so the length must match exactly:
        // a size of 32 would need 4096 bytes. With other data the window simply gets no icon.
        if (context_.window_icon_rgba.size() != static_cast<std::size_t>(size * size * 4)) return;
        // The pixels are not copied, and the null destroy callback leaves them to `context_`, so
        // they must stay in place and unchanged while the icon is in use.
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size,
                                                   size, size * 4, nullptr, nullptr);
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->context_.package.name.c_str());
        webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The driver's request for a view comes through the session, not the context, so this can
        // be connected only once a session exists.
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
    }

    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
        // The driver is given the launcher's existing view, so a session works on the real window
        // and no second one is made.
        return static_cast<GtkHost*>(data)->view_;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        // One window only; outside links were already handed to the browser by decide-policy.
        return nullptr;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        // Other decisions, such as those about a response, are left to WebKit's default handling.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        auto* self = static_cast<GtkHost*>(data);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Either sign counts as the user's doing: a clicked link, or a navigation that a script
        // started during a user gesture.
        const bool user = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                          webkit_navigation_action_is_user_gesture(action);
        switch (decide_navigation(uri ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, user)) {
            case NavigationVerdict::Allow: return FALSE;
            // After handing the address over, control leaves the switch and the navigation is
            // ignored below, so the launcher's page stays loaded.
            case NavigationVerdict::OpenExternally: open_in_system_handler(uri, *self->facility_context_); break;
            case NavigationVerdict::Ignore:
                log::debug(log::kLibTarget, "navigation away from the launcher's page refused",
                           {log::text("uri", uri ? uri : "")});
                break;
        }
        // The decision is settled here, and TRUE keeps WebKit from applying its default. The Allow
        // case returns FALSE for the opposite reason.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data) {
        static_cast<GtkHost*>(data)->handle_message(value, reply);
        // TRUE tells WebKit that the message is taken care of. The answer may come much later,
        // through the reference held by the reply channel.
        return TRUE;
    }

    void handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
        ReplyFn answer = reply_channel(reply);
        if (!jsc_value_is_string(value)) return answer(Err(std::string(kRefusedText)));
        gchar* raw = jsc_value_to_string(value);
        auto message = parse_page_message(raw ? raw : "");
        // Done before g_free(), while the memory is still ours. Unlike memset(), explicit_bzero()
        // is not removed by the optimizer even though the buffer is not read again.
        if (raw) explicit_bzero(raw, std::strlen(raw));  // it may hold a password
        g_free(raw);
        const char* view_uri = webkit_web_view_get_uri(view_);
        // Nothing is dispatched before this check. A message that cannot be parsed, a view showing
        // another page and a wrong token all get the same refusal text.
        if (!message || !message_from_own_page(view_uri ? view_uri : "", message->token, token_)) {
            log::warn(log::kLibTarget, "call from outside the launcher's page refused",
                      {log::text("uri", view_uri ? view_uri : "")});
            return answer(Err(std::string(kRefusedText)));
        }
        // This runs inside a GObject signal callback, and an exception must not unwind through
        // GLib's C frames. Only what is thrown during the call is caught, not a failure in work
        // that a handler has moved to another thread.
        try {
            if (message->kind == CallKind::Command) {
                const std::string name = message->name;
                // An empty router knows no commands. A false result is taken to mean that the name
                // is unknown, so the reply is given here; otherwise answering is left to the
                // router, which has its own copy of `answer`.
                if (!router_ || !router_(name, std::move(message->payload), answer, events_)) {
                    answer(Err(command_not_found_text(name)));
                }
                return;
            }
            const FacilityHandler* handler = registry_.find(message->name);
            if (!handler) return answer(Err(facility_not_found_text(message->name)));
            // Missing arguments, or ones that are not an object (a list or a number, say), become
            // an empty object, so a facility can look up keys without checking the type first.
            Json args = message->payload.value.value_or(Json::object());
            if (!args.is_object()) args = Json::object();
            (*handler)(args, answer, *facility_context_);
        } catch (const std::exception& e) {
            answer(Err(std::string("internal error: ") + e.what()));
        }
    }

    AppContext context_;
    FacilityRegistry registry_;
    CommandRouter router_;
    HostOptions options_;
    std::string token_;
    std::shared_ptr<WebViewEvents> events_;
    std::unique_ptr<TestHooks> test_hooks_;
    // Declared after the test hooks, whose raw pointer it is given, and therefore destroyed before
    // them.
    std::unique_ptr<FacilityContext> facility_context_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

void register_app_queries(FacilityRegistry& registry) {
    // Both queries answer at once from the package data in the context and ignore their arguments.
    registry.add("app.getVersion", [](const Json&, FacilityReply reply, const FacilityContext& ctx) {
        reply(Json(ctx.context.package.version));
    });
    registry.add("app.getName", [](const Json&, FacilityReply reply, const FacilityContext& ctx) {
        reply(Json(ctx.context.package.name));
    });
}

}  // namespace

Result<std::unique_ptr<Application>, std::string> ApplicationBuilder::build(AppContext context, HostOptions options) {
    if (!context.assets) return Err(std::string("the application context carries no assets"));
    // The additions below go into a copy, so the builder's own registry stays as it was and a
    // later build without automation does not inherit the test facility.
    FacilityRegistry registry = registry_;
    register_app_queries(registry);
    if (options.automation) register_test_facility(registry);
    auto host = std::make_unique<GtkHost>(std::move(context), std::move(registry), router_, options);
    auto created = host->create();
    // On failure the half-built host is destroyed on return, and the caller gets only the error
    // text.
    if (!created) return Err(created.error());
    return std::unique_ptr<Application>(std::move(host));
}

}  // namespace brisvale::platform
