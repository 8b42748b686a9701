#pragma once

namespace brisvale::platform {

class FacilityRegistry;

// "dialog.open" {directory?, multiple?, title?, defaultPath?, filters?} -> a path, a list of paths
// (when `multiple`), or null when cancelled. "dialog.save" {title?, defaultPath?, filters?} -> a
// path or null. GTK file choosers, modal to the main window. Under --automation no chooser is
// shown: the answers the test queued are given in order, null when none is queued.
void register_dialog_facility(FacilityRegistry& registry);

}  // namespace brisvale::platform
