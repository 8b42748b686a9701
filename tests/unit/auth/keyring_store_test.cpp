// The session cookie store against a real Secret Service (a private gnome-keyring).
#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "auth_test_support.h"
#include "keyring_schema.h"
#include "lib/log/log.h"
#include "lib/log/log_folder.h"
#include "platform/credential_store.h"

namespace brisvale::auth {
namespace {

using testing::loaded_cookie;
using testing::run_as_another_process;
using testing::stored_text;

// The site every cookie of these tests belongs to (no request is sent).
const std::string kOrigin = "https://site.example:443";

using KeyringStore = testing::SessionTest;

TEST_F(KeyringStore, ARememberedCookieIsReadFromTheStoreEachTimeAndNeverCopiedToMemory) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=remembered"), kOrigin, true).ok());
    EXPECT_EQ(stored_text(), "sid=remembered");
    EXPECT_TRUE(stored_cookie_readable());
    EXPECT_EQ(loaded_cookie(), "sid=remembered");
    EXPECT_EQ(loaded_cookie(), "sid=remembered");
    // Remove it behind the store's back: a later load finds nothing, so none was cached.
    ASSERT_TRUE(session_cookie_entry()->delete_credential().ok());
    EXPECT_EQ(loaded_cookie(), "<none>");
}

TEST_F(KeyringStore, AnotherRunOfTheLauncherReadsTheRememberedCookie) {
    ASSERT_EQ(run_as_another_process("write", "sid=from-an-earlier-run; XSRF-TOKEN=t"), 0);
    EXPECT_EQ(run_as_another_process("read", "sid=from-an-earlier-run; XSRF-TOKEN=t"), 0);
    EXPECT_EQ(loaded_cookie(), "sid=from-an-earlier-run; XSRF-TOKEN=t");
}

TEST_F(KeyringStore, HoldsUpTo1280Utf16UnitsAndKeepsTheOlderCredentialOnFailure) {
    std::string at_limit(1280, 'c');
    ASSERT_TRUE(store_session_cookie(SecretString(at_limit), kOrigin, true).ok());
    EXPECT_EQ(stored_text(), at_limit);

    ASSERT_TRUE(hold_pending_cookie(latest_sign_in(), SecretString("pending=1"), kOrigin));
    auto over = store_session_cookie(SecretString(std::string(1281, 'c')), kOrigin, true);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(
        over.error().message(),
        "credential store error: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    EXPECT_EQ(stored_text(), at_limit) << "nothing was written";
    EXPECT_EQ(loaded_cookie(), at_limit) << "the memory slot was emptied before the write";
}

TEST_F(KeyringStore, ForgettingARememberedSessionForAMemoryOneDeletesTheCredential) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=old"), kOrigin, true).ok());
    ASSERT_TRUE(store_session_cookie(SecretString("sid=new"), kOrigin, false).ok());
    EXPECT_EQ(stored_text(), "<none>");
    EXPECT_EQ(loaded_cookie(), "sid=new");
}

TEST_F(KeyringStore, TheMemorySlotWinsOverTheStore) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=stored"), kOrigin, true).ok());
    ASSERT_TRUE(hold_pending_cookie(latest_sign_in(), SecretString("sid=pending"), kOrigin));
    EXPECT_EQ(loaded_cookie(), "sid=pending");
    EXPECT_EQ(stored_text(), "sid=stored");
}

TEST_F(KeyringStore, DeletingWhenNothingIsStoredIsSilent) {
    EXPECT_TRUE(delete_stored_cookie().ok());
    EXPECT_TRUE(delete_stored_cookie().ok());
    EXPECT_EQ(stored_text(), "<none>");
    EXPECT_FALSE(stored_cookie_readable());
}

TEST_F(KeyringStore, ASecretThatIsNotTextReadsAsNoCookie) {
    // Written the way another program could: same item, bytes that are no UTF-8 text.
    const char bytes[] = "sid=\xFF\xFE";
    SecretValue* value = secret_value_new(bytes, sizeof bytes - 1, "text/plain");
    GError* error = nullptr;
    gboolean ok = secret_password_store_binary_sync(schema_without_origin(), SECRET_COLLECTION_DEFAULT, "test", value,
                                                    nullptr, &error, "service", "com.brisvale.launcher", "account",
                                                    "session-cookie", nullptr);
    secret_value_unref(value);
    ASSERT_TRUE(ok) << (error ? error->message : "");
    EXPECT_FALSE(stored_cookie_readable());
    EXPECT_EQ(loaded_cookie(), "<none>");
}

TEST_F(KeyringStore, CommandsStoringAtOnceLeaveTheLastCookieWrittenInOnePlace) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 8; ++i) {
                std::string cookie = "sid=" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(store_session_cookie(SecretString(cookie), kOrigin, (t + i) % 2 == 0).ok());
                // Between another command's delete and its slot write a load may find nothing:
                // stores are not serialised, only the end state is settled.
                if (auto seen = load_session_cookie()) {
                    EXPECT_EQ(seen->cookie.view().substr(0, 4), "sid=");
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(loaded_cookie().substr(0, 4), "sid=");
    // Every store wrote a cookie of its own: when the store holds one, a load giving another
    // would mean the memory slot holds a second one.
    const std::string stored = stored_text();
    EXPECT_TRUE(stored == "<none>" || loaded_cookie() == stored)
        << "the credential store holds " << stored << " and the memory slot " << loaded_cookie();
}

// The origin attribute of every item of the credential, "<none>" for an item without one.
std::vector<std::string> stored_origins() {
    GError* error = nullptr;
    GList* items = secret_password_search_sync(schema_without_origin(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               "com.brisvale.launcher", "account", "session-cookie", nullptr);
    std::vector<std::string> origins;
    for (GList* l = items; l; l = l->next) {
        GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(l->data));
        auto* origin = static_cast<const char*>(g_hash_table_lookup(attributes, "origin"));
        origins.push_back(origin ? origin : "<none>");
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    if (error) g_error_free(error);
    return origins;
}

std::string cookie_for(const std::string& origin) {
    auto cookie = load_session_cookie_for(origin);
    return cookie ? std::string(cookie->view()) : std::string("<none>");
}

TEST_F(KeyringStore, TheOriginIsKeptBesideTheRememberedCookie) {
    const std::string other = "https://elsewhere.example:443";
    ASSERT_TRUE(store_session_cookie(SecretString("sid=here"), kOrigin, true).ok());
    EXPECT_EQ(stored_origins(), std::vector<std::string>{kOrigin});
    EXPECT_EQ(stored_text(), "sid=here") << "the secret itself is the cookie alone";
    EXPECT_EQ(cookie_for(kOrigin), "sid=here");
    EXPECT_EQ(cookie_for(other), "<none>");

    // Remembering a session of another site replaces the credential: one item, the new origin.
    ASSERT_TRUE(store_session_cookie(SecretString("sid=there"), other, true).ok());
    EXPECT_EQ(stored_origins(), std::vector<std::string>{other});
    EXPECT_EQ(cookie_for(other), "sid=there");
    EXPECT_EQ(cookie_for(kOrigin), "<none>");
}

// A credential written before origins were kept is read as before and belongs to the first site
// that asks for it; from then on only that site gets it.
TEST_F(KeyringStore, AnOlderCredentialBelongsToTheFirstSiteThatAsksForIt) {
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(schema_without_origin(), SECRET_COLLECTION_DEFAULT, "older launcher",
                                           "sid=older", nullptr, &error, "service", "com.brisvale.launcher", "account",
                                           "session-cookie", nullptr))
        << (error ? error->message : "");
    EXPECT_EQ(stored_origins(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(loaded_cookie(), "sid=older") << "read as before";

    EXPECT_EQ(cookie_for(kOrigin), "sid=older");
    EXPECT_EQ(stored_origins(), std::vector<std::string>{kOrigin});
    EXPECT_EQ(cookie_for("https://elsewhere.example:443"), "<none>");
    EXPECT_EQ(cookie_for(kOrigin), "sid=older");
    EXPECT_EQ(run_as_another_process("read", "sid=older"), 0) << "another run still reads it";
}

// The lines of the launcher's log that contain `needle`, once all written so far are in it.
std::size_t log_lines_containing(std::string_view needle) {
    log::wait_until_written();
    std::size_t found = 0;
    for (const auto& file : std::filesystem::directory_iterator(log::log_folder(log::process_env))) {
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) found += line.find(needle) != std::string::npos;
    }
    return found;
}

struct AtTheNoteName {
    std::string name;
    std::function<void(const std::filesystem::path&)> put;  // puts something other than a note there
};

// The note of a waiting delete is a regular file the launcher wrote. Anything else at its name is
// no waiting delete (it could never be removed as a note is, so every read would delete the
// remembered session it was about to give): it is said once in the log and left where it is.
TEST_F(KeyringStore, SomethingOtherThanANoteAtItsNameDeletesNothing) {
    log::init_logging();  // into the private home's config folder (see with-keyring.sh), once a run
    const char* data_home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data_home, nullptr);
    const std::filesystem::path folder = std::filesystem::path(data_home) / "brisvale-launcher";
    const std::filesystem::path note = folder / "session-cookie.com.brisvale.launcher.forget";
    const AtTheNoteName cases[] = {
        {"a-folder", [](const auto& at) { std::filesystem::create_directories(at / "inside"); }},
        {"a-link-to-a-file",
         [&](const auto& at) {
             const auto file = folder / "some-file";
             std::ofstream(file) << "not a note\n";
             std::filesystem::create_symlink(file, at);
         }},
    };
    const std::string said = "something other than a note of a waiting credential delete";
    for (const auto& c : cases) {
        std::filesystem::create_directories(folder);
        c.put(note);
        ASSERT_TRUE(store_session_cookie(SecretString("sid=kept"), kOrigin, true).ok()) << c.name;
        EXPECT_EQ(loaded_cookie(), "sid=kept") << c.name;
        EXPECT_EQ(loaded_cookie(), "sid=kept") << c.name;
        EXPECT_EQ(run_as_another_process("read", "sid=kept"), 0) << c.name << ": another run reads it too";

        EXPECT_TRUE(delete_stored_cookie().ok()) << c.name;
        EXPECT_EQ(stored_text(), "<none>") << c.name;
        std::error_code error;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(note, error))) << c.name << ": left be";
        std::filesystem::remove_all(folder, error);
    }
    EXPECT_EQ(log_lines_containing(said), 1u) << "said once";
}

}  // namespace
}  // namespace brisvale::auth
