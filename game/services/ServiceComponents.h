#pragma once
// Lets scene files name the long-lived services: "FirebaseController", "WorldTime",
// "LogTrackingEvent", "AdjustManager", "FBAnalytics".
namespace stylora {
void registerServiceComponents();
}
