#pragma once

#include "FakeMouseMonitor.h"
#include "FakePriceSources.h"
#include "FakeShortcutBackend.h"
#include "RecordingUrlOpener.h"
#include "RecordingUsageReporting.h"
#include "app/AppDelegate.h"
#include "settings/TickerSettings.h"

// The application delegate's services for a test: a fake for every outside service, over the
// test's data center. The builder owns the settings object and the link opener it hands out, and
// its review handler counts into it: keep it for as long as the delegate lives. A test swaps in a
// real service (a status item on the bus, the X11 shortcuts) before handing the services over.
class FakeAppServices final {
public:
    FakeAppServices() = default;
    FakeAppServices(const FakeAppServices &) = delete;
    FakeAppServices &operator=(const FakeAppServices &) = delete;

    // Fresh fakes for one delegate; the pointers below then point at them.
    AppDelegate::Services make(DataCenter *dataCenter);

    FakeMouseMonitor *mouse = nullptr;
    FakeShortcutBackend *keys = nullptr;
    RecordingUsageReporting *usage = nullptr;
    FakePriceSources *prices = nullptr;
    CloudUserDefaults *cloudDefaults = nullptr;
    int reviewRequests = 0;

    TickerSettings tickerSettings;
    RecordingUrlOpener opener;
};
