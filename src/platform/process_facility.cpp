#include "platform/process_facility.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lib/log/log.h"
#include "lib/os_error.h"
#include "platform/facility_registry.h"
#include "platform/updater/replace_executable.h"

namespace brisvale::platform {

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

void register_process_facility(FacilityRegistry& registry) {
    registry.add("process.relaunch", [](const Json&, FacilityReply reply, const FacilityContext&) {
        auto args = process_arguments();
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        // The path /proc/self/exe links to, not the link itself: after an update has renamed a
        // new executable over the old one, the link still opens the old (deleted) file, and
        // only the path starts the new program.
        auto exe = updater::running_executable_path();
        const std::string path = exe ? exe->string() : std::string("/proc/self/exe");
        execv(path.c_str(), argv.data());
        const int err = errno;
        log::error(log::kLibTarget, "restart failed", {log::display("error", os_error_text(err))});
        reply(Err("could not restart the launcher: " + os_error_text(err)));
    });
    registry.add("process.exit", [](const Json& args, FacilityReply, const FacilityContext&) {
        int code = 0;
        auto it = args.find("code");
        if (it != args.end() && it->is_number_integer()) code = it->get<int>();
        std::fflush(nullptr);
        // Like closing the window: the process ends here; unfinished tasks are abandoned.
        _exit(code);
    });
}

}  // namespace brisvale::platform
