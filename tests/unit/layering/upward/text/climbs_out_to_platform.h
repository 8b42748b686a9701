#pragma once
#include "../../platform/credential_store.h"
