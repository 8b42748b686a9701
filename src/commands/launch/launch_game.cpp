#include "commands/launch/launch_game.h"

#include <sys/stat.h>

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/wtf_guard.h"

namespace brisvale::launch {
namespace {

using log::kLaunchTarget;

bool is_regular_file_following_links(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::uint64_t whole_seconds_between(GameClock::time_point start, GameClock::time_point end) {
    if (end < start) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(end - start).count());
}

Json game_closed_payload(bool ok, std::uint64_t uptime_secs) {
    Json payload = Json::object();
    payload["ok"] = ok;
    payload["uptimeSecs"] = uptime_secs;
    return payload;
}

std::string list_notation(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += debug_quoted(items[i]);
    }
    out += "]";
    return out;
}

void wait_for_game_exit(ChildProcess child, std::shared_ptr<AppHandle> app, GameClock::time_point start) {
    bool ok = wait_for_child(child);
    std::uint64_t uptime = whole_seconds_between(start, GameClock::now());
    log::info(kLaunchTarget, "Wow.exe exited", {log::number("uptime_secs", uptime), log::number("exit_ok", ok)});
    if (app) app->emit(kGameClosedEvent, game_closed_payload(ok, uptime));
}

Status<LaunchError> launch_game(std::string_view install_dir, const std::vector<std::string>& args,
                                std::shared_ptr<AppHandle> app) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(LaunchError{LaunchErrorKind::InstallNotFound, root.error()});

    auto exe = join_under_root(root.value(), "Wow.exe");
    if (!exe) return Err(LaunchError{LaunchErrorKind::UnsafePath, exe.error().message()});

    if (!is_regular_file_following_links(exe.value())) return Err(LaunchError{LaunchErrorKind::ExeMissing, {}});

    // The game starts on WTF wholly as a restore left it: not while one swaps its files, and not
    // before what a killed one left is put right. Held until the game exists; backups may read
    // WTF beside the game, and a restore may run once it has started, as before.
    auto wtf = WtfGuard::hold(root.value(), WtfUse::Read);
    if (!wtf) return Err(LaunchError{LaunchErrorKind::WtfNotReady, wtf.error().text()});

    log::info(kLaunchTarget, "spawning Wow.exe",
              {log::text("exe", path_text(exe.value())), log::text("cwd", path_text(root.value())),
               log::display("args", list_notation(args))});

    auto child = start_windows_program(exe.value(), args, root.value());
    if (!child) {
        log::error(kLaunchTarget, "Wow.exe spawn failed", {log::display("error", child.error())});
        return Err(
            LaunchError{LaunchErrorKind::SpawnFailed, fmt::format("{}: {}", path_text(exe.value()), child.error())});
    }
    log::info(kLaunchTarget, "Wow.exe spawned", {log::number("pid", child.value().pid)});
    auto start = GameClock::now();

    try {
        std::thread(wait_for_game_exit, child.value(), app, start).detach();
    } catch (const std::system_error&) {
        // No thread to spare: wait here instead, so that the game is still reaped and its end
        // still reported; the call is then answered when the game has ended.
        wait_for_game_exit(child.value(), std::move(app), start);
    }
    return ok_unit;
}

}  // namespace brisvale::launch
