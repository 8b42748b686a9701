#pragma once
#include "platform/application.h"
