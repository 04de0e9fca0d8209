#pragma once

class QNetworkAccessManager;

// The one long-lived network manager of the calling thread.
QNetworkAccessManager &networkManager();
// Gives a manager of the interface thread to the application object, and deletes it, with every other
// such manager, when the event loop ends (or at releaseNetworkManagers()).
void keepWithApplication(QNetworkAccessManager *manager);
// Deletes the managers kept with the application while the application object is still whole, so that
// their network threads have stopped before it goes; the next request makes a new one.
void releaseNetworkManagers();
