/*
 * Shows GTK file choosers on request and turns the player's choice into a JSON reply. Both
 * registered names run show_chooser, which either replies at once from the test hooks or builds a
 * dialog, connects on_response and returns while the dialog is still open. A heap-allocated
 * DialogCall carries the reply across that gap; on_response destroys the dialog, replies and frees
 * the call. Options that are missing or of the wrong type count as not given and never fail the
 * call.
 */
#include "platform/dialog_facility.h"

#include <string>

#include <gtk/gtk.h>

#include "platform/facility_registry.h"
#include "platform/test_hooks.h"

namespace brisvale::platform {
namespace {

// Owned by the open dialog's response handler: show_chooser creates it, on_response deletes it
// after replying.
struct DialogCall {
    FacilityReply reply;
    // Sets the shape of an accepted answer: a list, even for one file, when true, else a single
    // text. Stays false for a save.
    bool multiple = false;
};

// A missing key and a value of another type both read as empty text, so callers only test for
// empty.
std::string text_option(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_option(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

// "zip" -> "*.[zZ][iI][pP]": GTK patterns match letter case exactly, file names on disk do not
// follow one.
std::string extension_pattern(const std::string& extension) {
    // Kept as it is: the loop below would give "*.[*]", which matches only names that end in a
    // literal ".*".
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        // Only ASCII letters have two cases here; digits and UTF-8 bytes pass through, so "mp3"
        // gives "*.[mM][pP]3".
        if (lower != upper) {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // A set of one character takes a wildcard literally: "a?" gives "*.[aA][?]".
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
    auto it = args.find("filters");
    if (it == args.end() || !it->is_array()) return;
    for (const auto& f : *it) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_option(f, "name").c_str());
        auto exts = f.find("extensions");
        if (exts != f.end() && exts->is_array()) {
            for (const auto& ext : *exts) {
                if (!ext.is_string()) continue;
                gtk_file_filter_add_pattern(filter, extension_pattern(ext.get<std::string>()).c_str());
            }
        }
        // The new filter's reference is floating and the chooser takes it over here, so nothing is
        // released.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// An existing folder is opened itself. Otherwise the path is split: "/data/new.zip" opens /data if
// that folder exists, and a save also proposes the name new.zip.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
    if (path.empty()) return;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    gchar* dir = g_path_get_dirname(path.c_str());
    gchar* base = g_path_get_basename(path.c_str());
    // The dirname of a bare name is ".", so without the slash test "new.zip" would open the
    // process's working directory.
    if (g_file_test(dir, G_FILE_TEST_IS_DIR) && path.find('/') != std::string::npos) {
        gtk_file_chooser_set_current_folder(chooser, dir);
    }
    if (save) gtk_file_chooser_set_current_name(chooser, base);
    g_free(dir);
    g_free(base);
}

// Every response but accept, closing the window included, leaves the answer null, which the page
// reads as cancelled.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<DialogCall*>(data);
    Json answer(nullptr);
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (call->multiple) {
            answer = Json::array();
            // The list and its names belong to the caller; the answer copies each text, so both
            // are freed below.
            GSList* files = gtk_file_chooser_get_filenames(chooser);
            for (GSList* l = files; l; l = l->next) {
                answer.push_back(static_cast<const char*>(l->data));
            }
            g_slist_free_full(files, g_free);
        } else if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            answer = std::string(file);
            g_free(file);
        }
    }
    // The chosen names are copied out by now, as the chooser cannot be asked once it is destroyed.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    call->reply(answer);
    delete call;
}

void show_chooser(const Json& args, FacilityReply reply, const FacilityContext& ctx, bool save) {
    if (ctx.test_hooks) {
        Json answer(nullptr);
        ctx.test_hooks->take_dialog_answer(answer);
        return reply(answer);
    }
    // Saving wins over the page's "directory" flag, so a save never turns into a folder choice.
    const bool directory = !save && flag_option(args, "directory");
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_option(args, "title");
    if (title.empty()) title = save ? "Save File" : directory ? "Select Folder" : "Open File";

    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), ctx.window, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The reply moves into the call here; from now on only on_response can answer.
    auto* call = new DialogCall{std::move(reply), !save && flag_option(args, "multiple")};
    gtk_file_chooser_set_select_multiple(chooser, call->multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // The page gets file system paths, and a remote location may have none.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!directory) add_filters(chooser, args);
    apply_default_path(chooser, text_option(args, "defaultPath"), save);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), call);
    // Shown rather than run in a nested loop, so the handler returns and the main loop later
    // delivers the response.
    gtk_widget_show(dialog);
}

}  // namespace

void register_dialog_facility(FacilityRegistry& registry) {
    registry.add("dialog.open", [](const Json& args, FacilityReply reply, const FacilityContext& ctx) {
        show_chooser(args, std::move(reply), ctx, false);
    });
    registry.add("dialog.save", [](const Json& args, FacilityReply reply, const FacilityContext& ctx) {
        show_chooser(args, std::move(reply), ctx, true);
    });
}

}  // namespace brisvale::platform
