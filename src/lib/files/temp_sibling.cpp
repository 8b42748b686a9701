#include "lib/files/temp_sibling.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "lib/files/file_id.h"
#include "lib/files/locked_file.h"
#include "lib/files/open_regular.h"
#include "lib/files/working_names.h"

namespace brisvale {

std::filesystem::path sibling_name(const std::filesystem::path& target, std::string_view mark) {
    static std::atomic<unsigned> counter{0};
    auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return with_working_ending(target, fmt::format("{}{}-{:x}-{}", mark, ::getpid(), stamp, counter.fetch_add(1)));
}

namespace {

// Whether `tail` is what sibling_name puts after the mark: "{pid}-{stamp}-{n}", decimal, lower-case
// hex and decimal digits, none of the three empty.
bool is_sibling_tail(std::string_view tail) {
    const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [&](char c) { return decimal(c) || (c >= 'a' && c <= 'f'); };
    int part = 0;
    std::size_t length = 0;
    for (const char c : tail) {
        if (c == '-') {
            if (length == 0 || ++part > 2) return false;
            length = 0;
        } else if (part == 1 ? hex(c) : decimal(c)) {
            ++length;
        } else {
            return false;
        }
    }
    return part == 2 && length > 0;
}

}  // namespace

bool is_sibling_name(std::string_view name, const std::filesystem::path& target, std::string_view mark) {
    // The tail holds no '.', so the mark's last place is the only one it can be at.
    const std::size_t at = name.rfind(mark);
    if (at == std::string_view::npos) return false;
    const std::string_view ending = name.substr(at);
    if (!is_sibling_tail(ending.substr(mark.size()))) return false;
    // Before the mark, the target's name as sibling_name keeps it beside an ending of this length:
    // whole, or the one start of it that a name too long for the ending is cut to.
    const std::string whole = target.filename().native();
    const std::string_view kept = name.substr(0, at);
    return kept.size() == kept_name_length(whole, ending.size()) && std::string_view(whole).starts_with(kept);
}

bool has_sibling_form(std::string_view name, std::string_view mark) {
    // The tail holds no '.', so the mark's last place is the only one it can be at.
    const std::size_t at = name.rfind(mark);
    return at != std::string_view::npos && at > 0 && is_sibling_tail(name.substr(at + mark.size()));
}

namespace {

// A new file under the first of the names `fresh` gives that nothing has yet.
template <typename Fresh>
Result<TempSibling, int> create_exclusive(const Fresh& fresh) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = fresh();
        // Exclusive: never opens what is already there, whatever it is.
        auto made = open_regular(candidate, O_WRONLY | O_CREAT | O_EXCL, Links::Refuse, 0666);
        if (made) return TempSibling{std::move(candidate), std::move(made).value()};
        if (made.error().errnum != EEXIST) return Err(made.error().errnum);
    }
    return Err(EEXIST);
}

}  // namespace

Result<TempSibling, int> create_temp_sibling(const std::filesystem::path& target, std::string_view mark) {
    return create_exclusive([&] { return sibling_name(target, mark); });
}

Result<TempSibling, int> create_temp_sibling(const std::filesystem::path& target, const SiblingForm& form) {
    return create_exclusive([&] { return form.fresh(target); });
}

Result<TempSibling, int> create_locked_sibling(const std::filesystem::path& target, const SiblingForm& form) {
    // A few rounds suffice unless sweeps keep coming.
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        auto made = create_temp_sibling(target, form);
        if (!made) return Err(made.error());
        TempSibling& file = made.value();
        const int locked = lock_without_waiting(file.fd.get());
        if (locked == 0 && names_open_file(file.path, file.fd.get())) return std::move(file);
        // Between the creation and the lock another writer's sweep took the new file for a
        // leftover: it holds it, or has removed it already.
        if (locked != 0 && locked != EWOULDBLOCK) {
            ::unlink(file.path.c_str());
            return Err(locked);
        }
    }
    return Err(EWOULDBLOCK);
}

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace brisvale
