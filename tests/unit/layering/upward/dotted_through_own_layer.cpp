#include "lib/../platform/render_mode.h"
