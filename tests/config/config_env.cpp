// The private bus folder that all configuration tests share.
#include "temp_folder.h"

#include "platform/bus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test of this program shares one private bus folder (and with it the shared-memory
// blocks), set before anything uses the default bus.
class ConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FTemp = std::make_unique<TempFolder>();
        qputenv("VYX_BUS_DIR", FTemp->FilePath(QStringLiteral("bus")).toUtf8());
        QString error;
        ASSERT_TRUE(platform::DefaultBus().Ready(error)) << error.toStdString();
    }

private:
    std::unique_ptr<TempFolder> FTemp;
};

[[maybe_unused]] const auto* const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

} // namespace
