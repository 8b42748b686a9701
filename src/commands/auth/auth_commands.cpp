#include "commands/auth/auth_commands.h"

#include "commands/auth/cms_fetch.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"

namespace brisvale::auth {
namespace {

CommandReply answer(Result<SortedJson, AuthError> result) {
    if (!result) return Err(result.error().display());
    return Json(std::move(result).value());
}

CommandReply answer(Result<Json, AuthError> result) {
    if (!result) return Err(result.error().display());
    return std::move(result).value();
}

}  // namespace

CommandReply auth_me(const CommandArgs& args, AppHandle&) {
    auto cms_base = args.text("cmsBase");
    if (!cms_base) return Err(std::move(cms_base).error());
    return answer(fetch_me(*cms_base));
}

CommandReply cms_fetch(const CommandArgs& args, AppHandle&) {
    auto cms_base = args.text("cmsBase");
    if (!cms_base) return Err(std::move(cms_base).error());
    auto method = args.text("method");
    if (!method) return Err(std::move(method).error());
    auto path = args.text("path");
    if (!path) return Err(std::move(path).error());
    auto body = args.optional_json("body");
    if (!body) return Err(std::move(body).error());

    CmsFetchRequest request{std::move(cms_base).value(), std::move(method).value(), std::move(path).value(),
                            std::nullopt};
    if (body->has_value()) request.body = SortedJson(**body);
    return answer(fetch_cms(request));
}

CommandReply auth_login(const CommandArgs& args, AppHandle&) {
    auto cms_base = args.text("cmsBase");
    if (!cms_base) return Err(std::move(cms_base).error());
    auto username = args.text("username");
    if (!username) return Err(std::move(username).error());
    auto password_arg = args.text("password");
    if (!password_arg) return Err(std::move(password_arg).error());
    SecretString password = SecretString::take(password_arg.value());
    args.wipe_text("password");  // the call's own copy of it
    auto remember = args.boolean("remember");
    if (!remember) return Err(std::move(remember).error());

    LoginArgs login_args{std::move(cms_base).value(), std::move(username).value(), std::move(password), *remember};
    return answer(login(login_args));
}

CommandReply auth_login_2fa(const CommandArgs& args, AppHandle&) {
    auto cms_base = args.text("cmsBase");
    if (!cms_base) return Err(std::move(cms_base).error());
    auto pending_token = args.text("pendingToken");
    if (!pending_token) return Err(std::move(pending_token).error());
    auto code_arg = args.text("code");
    if (!code_arg) return Err(std::move(code_arg).error());
    SecretString code = SecretString::take(code_arg.value());
    args.wipe_text("code");
    auto username = args.text("username");
    if (!username) return Err(std::move(username).error());
    auto remember = args.boolean("remember");
    if (!remember) return Err(std::move(remember).error());

    SecondFactorArgs second{std::move(cms_base).value(), std::move(pending_token).value(),
                            std::move(code), std::move(username).value(), *remember};
    return answer(login_second_factor(second));
}

CommandReply auth_logout(const CommandArgs& args, AppHandle&) {
    auto cms_base = args.text("cmsBase");
    if (!cms_base) return Err(std::move(cms_base).error());
    logout(*cms_base);
    return Json(nullptr);
}

CommandReply auth_has_token(const CommandArgs&, AppHandle&) { return Json(has_session_token()); }

}  // namespace brisvale::auth
