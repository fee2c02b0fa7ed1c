/*
 * Defines the shared power record, bound to its token by constant initialization.
 */
#include "common/module_vars.h"

namespace vindrel {

constinit ModuleVar power_var = token_var(power_token);

}  // namespace vindrel
