#include "lib/log/log.h"
  #  include <commands/patcher/patch_run.h>
