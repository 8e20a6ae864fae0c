// The internet check through the platform's network state.
#include "jexrtns.h"

#include "platform/network.h"

bool InternetIsAvailable() {
    return platform::NetworkState().IsConnected();
}
