#pragma once
// Where the main window may go: it stays on the app's own origin. A navigation anywhere else is
// refused; an http or https link the player clicked (or one that asks for a new window) is handed
// to the system browser instead.
#include <string_view>

namespace brisvale::platform {

enum class NavigationVerdict { Allow, Ignore, OpenExternally };

NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_initiated);

}  // namespace brisvale::platform
