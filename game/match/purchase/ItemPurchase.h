#pragma once
// Buying and hiring the items of a match. A locked item (price above 0) is tried on from the item
// strip; the buy pop-up then sells it for coins or cash for good, or, for coin items, hires it for
// `hireTime` hours against a rewarded video. Owned items go to the profile's bought list; hires to
// its three parallel hire lists (item id, expiry in local unix seconds, the price to restore).
//
// These are the match controller's operations (BuyItem, WatchAds, HireItem, GetSprite,
// GetDateTimeItem, the hire expiry); they reach the wardrobe, the strip and the pop-up through
// their scene instances and work on whatever of them is present, so the match controller forwards
// to them and tests call them directly. Main thread.
#include <cstdint>
#include <functional>
#include <string>

namespace stylora {

class GameManager;
class ItemCellView;
class ItemController;
struct Item;

namespace purchase {

// Longest hire the game grants: a year. A setting outside (0, 8760] hours is clamped with a log line
// (a zero or negative hire would expire before it is seen; a huge one would overflow the clock).
constexpr double kMaxHireHours = 8760.0;
double hireHours(float setting);
// Whole seconds of one hire.
int64_t hireSeconds(float setting);

// "HH:MM" of a remaining hire time in seconds (hours may pass 99; "00:00" in the last minute and after).
std::string HireTimeLeft(int64_t remainingSeconds);

// The expiry of the hire of the current type's item at itemIndex, 0 when it is not hired.
int64_t GetDateTimeItem(int itemIndex);
int64_t GetDateTimeItem(const ItemController& wardrobe, const GameManager& profile, int itemIndex);

// Ends every hire whose expiry is before `now`: the item gets its old price back in every list of
// the match, the three hire lists lose those entries together and are stored, and the items still
// hired are priced -1 again. Runs at match start and when a visible countdown reaches zero.
// `wardrobe` may be null (no match on the scene): only the profile changes. Returns how many ended.
int EndExpiredHires(ItemController* wardrobe, GameManager& profile, int64_t now);
// The same on the scene's wardrobe and profile at the local clock's now (SetPriceHireItem).
int SetPriceHireItem();

// The item at the wardrobe's currentItemIndex of the current type (the one in the buy pop-up), or
// nullptr.
const Item* GetItemData();

// What a buy tap does with the balance it finds now.
enum class BuyOutcome { Bought, NotEnoughCoins, NotEnoughCash, NoItem };

// Sells the current type's item at itemIndex for `price` coins (priceUnit 1) or cash. The balance is
// checked here, at the tap: one that fell below the price since the pop-up opened buys nothing and
// answers the shortage, so a balance never goes negative.
BuyOutcome BuyItem(int itemIndex, int price, int priceUnit, ItemCellView* itemViewsHolder);

// Asks for the hire's rewarded video. The reward applies to the item and type open now, whatever
// the player opens meanwhile; a reward that lands after the match closed is still stored.
void WatchAds();
// The reward of a hire: `typeID` and the item as they were at the request.
void HireItem(int typeID, const Item& item);

// 0.5 s later re-selects the item (which arms the makeup tool of a painted type), then runs onCompleted.
void GetSprite(int itemIndex, std::function<void()> onCompleted);

}  // namespace purchase
}  // namespace stylora
