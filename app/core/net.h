#pragma once

class QNetworkAccessManager;

// The one long-lived network manager of the calling thread.
QNetworkAccessManager &networkManager();
