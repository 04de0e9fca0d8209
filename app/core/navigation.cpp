/*
 * Holds the three navigation signals as function-local statics made on first call; each is
 * allocated with new and never deleted, so no destructor runs at process exit.
 */
#include "core/navigation.h"

// Each lives for the whole process.
ValueSignal<QString> &shellNavigate()
{
    static auto *signal = new ValueSignal<QString>;
    return *signal;
}

ValueSignal<std::shared_ptr<const TemplateInfo>> &pendingTemplate()
{
    static auto *signal = new ValueSignal<std::shared_ptr<const TemplateInfo>>;
    return *signal;
}

ValueSignal<QString> &pendingPublishFile()
{
    static auto *signal = new ValueSignal<QString>;
    return *signal;
}

void resetNavigationForTest()
{
    shellNavigate().clear();
    pendingTemplate().clear();
    pendingPublishFile().clear();
}
