#pragma once
#include <functional>

namespace brisvale::platform {

// Runs `work` on the GTK main loop: at once when called there, otherwise from the loop's next
// iteration. WebKit and GTK objects are touched only from inside such work.
void run_on_main_thread(std::function<void()> work);

}  // namespace brisvale::platform
