// Whether the system reports an internet connection.
#pragma once

// Whether the system reports an internet connection (no network request is sent).
bool InternetIsAvailable();
