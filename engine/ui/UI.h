#pragma once
/// The UI toolkit in one include: canvases, layout rectangles, graphics, buttons, pointer events.
#include "engine/ui/Button.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
