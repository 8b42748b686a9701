#include "commands/patcher/patcher_commands.h"

#include "commands/patcher/patch_check.h"
#include "commands/patcher/patch_run.h"

namespace brisvale::patcher {
namespace {

struct PatchArgs {
    std::string install_dir;
    std::string manifest_url;
    std::optional<std::string> selected_locale;
};

// The three arguments in the table's order; the first that fails decides the answer.
Result<PatchArgs, std::string> take_args(const CommandArgs& args) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(std::move(install_dir).error());
    auto manifest_url = args.text("manifestUrl");
    if (!manifest_url) return Err(std::move(manifest_url).error());
    auto locale = args.optional_text("selectedLocale");
    if (!locale) return Err(std::move(locale).error());
    return PatchArgs{std::move(install_dir).value(), std::move(manifest_url).value(), std::move(locale).value()};
}

CommandReply run_command(const CommandArgs& args, AppHandle& app, bool repair) {
    auto taken = take_args(args);
    if (!taken) return Err(std::move(taken).error());
    const PatchArgs& a = taken.value();
    auto result = run_patch(app, a.install_dir, a.manifest_url, a.selected_locale.value_or(std::string()), repair);
    if (!result) return Err(result.error().message());
    return Json(nullptr);
}

}  // namespace

CommandReply patcher_check_command(const CommandArgs& args, AppHandle&) {
    auto taken = take_args(args);
    if (!taken) return Err(std::move(taken).error());
    const PatchArgs& a = taken.value();
    auto result = patch_check(a.install_dir, a.manifest_url, a.selected_locale);
    if (!result) return Err(result.error().message());
    return result.value().to_json();
}

CommandReply patcher_run_command(const CommandArgs& args, AppHandle& app) { return run_command(args, app, false); }

CommandReply patcher_repair_command(const CommandArgs& args, AppHandle& app) { return run_command(args, app, true); }

}  // namespace brisvale::patcher
