#include "lib/log/log.h"
#include "lib/platform_notes.h"
#include "applications/list.h"
#include <platforms/x.h>
// #include "platform/application.h" stays a comment
#include "platform/../lib/log/log.h"
#include "../lib/text/ascii.h"
