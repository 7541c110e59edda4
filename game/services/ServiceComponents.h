#pragma once
// Lets scene files name the long-lived services: "FirebaseController", "WorldTime",
// "LogTrackingEvent", "AdjustManager", "FBAnalytics", and the rewarded ads ("Ads", "FreeShopModel").
namespace stylora {
void registerServiceComponents();
}
