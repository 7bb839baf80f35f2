/*
 * Holds one shared profile, at its defaults until install() overwrites it in place, so references
 * taken earlier from current() show the new values.
 */
#include "deviceprofile.h"

namespace
{
DeviceProfile& profile()
{
    static DeviceProfile instance;
    return instance;
}
} // namespace

const DeviceProfile& DeviceProfile::current()
{
    return profile();
}

void DeviceProfile::install(const DeviceProfile& newProfile)
{
    profile() = newProfile;
}
