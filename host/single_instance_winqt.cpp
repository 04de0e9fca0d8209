// Windows adapter of the single instance; the mutex and the activation window are in single_instance_win.
#include "single_instance.h"
#include "single_instance_win.h"

struct SingleInstance::Platform
{
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), d(std::make_unique<Platform>()) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::activateRunning()
{
    instancewin::activateRunning();
}

bool SingleInstance::acquire()
{
    switch (instancewin::createMutex()) {
    case instancewin::MutexResult::alreadyExists:
        // Another client holds the mutex. It is asked for its window, and this start closes its
        // own handle to the mutex so it holds nothing while it ends.
        instancewin::activateRunning();
        instancewin::releaseMutex();
        return false;
    case instancewin::MutexResult::failed:
        return true;
    case instancewin::MutexResult::created:
        break;
    }
    // The result is not checked: without the window this client still runs, but later starts
    // cannot reach it. The capture-less lambda becomes the plain function pointer, and this is its
    // context.
    instancewin::listenForActivation(
        [](void *self) { emit static_cast<SingleInstance *>(self)->activationRequested(); }, this);
    return true;
}
