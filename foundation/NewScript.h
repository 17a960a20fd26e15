#pragma once
/// NewScript: a CustomDebug with nothing of its own; a starting point for a new debug-logging component.
#include "foundation/CustomDebug.h"

namespace rg {

class NewScript : public CustomDebug {};

}  // namespace rg
