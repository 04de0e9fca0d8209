#pragma once

#include "core/value_signal.h"

#include <QString>

#include <memory>

struct TemplateInfo;

// Screens never open one another: they ask the main frame for a page by writing its key here.
ValueSignal<QString> &shellNavigate();

// Hand-over to the publish editor. The writer sets the data first and then asks for "publish".
ValueSignal<std::shared_ptr<const TemplateInfo>> &pendingTemplate();
// A local file to publish; the editor ignores (and leaves) an empty path.
ValueSignal<QString> &pendingPublishFile();

// All three back to null (tests).
void resetNavigationForTest();
