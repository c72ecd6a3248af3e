#pragma once

#include "v/v_Notification.h"

// Asks the application to import a file into the open document.
class QVFileImportNotification : public v::Notification {};
