#include "commands/auth/auth_commands.h"

#include "commands/auth/cms_fetch.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"

namespace brisvale::auth {
namespace {

// A text argument that is a secret (a password, a one-time code): it goes straight into a buffer
// that wipes itself, and the call's own copy is zeroed as soon as it is taken, before any later
// argument is read, so that it is gone whatever the rest of the call does.
struct SecretArgument {
    using value_type = SecretString;
    std::string_view key;

    Result<value_type, std::string> read(const CommandArgs& args) const {
        auto value = args.text(key);
        if (!value) return Err(std::move(value).error());
        SecretString secret = SecretString::take(value.value());
        args.wipe_text(key);
        return secret;
    }
};

constexpr SecretArgument secret(std::string_view key) { return {key}; }

}  // namespace

CommandReply auth_me(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("cmsBase"));
    if (!taken) return Err(std::move(taken).error());
    auto& [cms_base] = *taken;
    return to_reply(fetch_me(cms_base));
}

CommandReply cms_fetch(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("cmsBase"), text("method"), text("path"), optional_json("body"));
    if (!taken) return Err(std::move(taken).error());
    auto& [cms_base, method, path, body] = *taken;

    CmsFetchRequest request{std::move(cms_base), std::move(method), std::move(path), std::nullopt};
    if (body) request.body = SortedJson(*body);
    return to_reply(fetch_cms(request));
}

CommandReply auth_login(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("cmsBase"), text("username"), secret("password"), flag("remember"));
    if (!taken) return Err(std::move(taken).error());
    auto& [cms_base, username, password, remember] = *taken;
    return to_reply(login(LoginArgs{std::move(cms_base), std::move(username), std::move(password), remember}));
}

CommandReply auth_login_2fa(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("cmsBase"), text("pendingToken"), secret("code"), text("username"), flag("remember"));
    if (!taken) return Err(std::move(taken).error());
    auto& [cms_base, pending_token, code, username, remember] = *taken;
    return to_reply(login_second_factor(SecondFactorArgs{std::move(cms_base), std::move(pending_token), std::move(code),
                                                         std::move(username), remember}));
}

CommandReply auth_logout(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("cmsBase"));
    if (!taken) return Err(std::move(taken).error());
    auto& [cms_base] = *taken;
    // The player's sign-out holds once the session is forgotten here; the site is told after.
    if (auto ended = logout_telling_site_later(cms_base); !ended) return Err(ended.error().message());
    return Json(nullptr);
}

CommandReply auth_has_token(const CommandArgs&, AppHandle&) { return Json(has_session_token()); }

}  // namespace brisvale::auth
