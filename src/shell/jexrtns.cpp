#include "jexrtns.h"

#include "platform/network.h"

bool InternetIsAvailable() {
    return platform::NetworkState().IsConnected();
}
