#include "commands/backup/backup_commands.h"

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"

namespace brisvale {

CommandReply backup_wtf_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto out_path = args.text("outPath");
    if (!out_path) return Err(out_path.error());
    auto packed = write_wtf_zip(install_dir.value(), out_path.value());
    if (!packed) return Err(packed.error().message());
    return packed.value().to_json();
}

CommandReply restore_wtf_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto zip_path = args.text("zipPath");
    if (!zip_path) return Err(zip_path.error());
    auto restored = restore_wtf(install_dir.value(), zip_path.value());
    if (!restored) return Err(restored.error().message());
    return Json(restored.value());
}

}  // namespace brisvale
