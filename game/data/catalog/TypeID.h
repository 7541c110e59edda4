#pragma once
// Item type ids the game treats by name. Every other type is only known through the task file.

namespace stylora::TypeID {

inline constexpr int DressSet = 1;
inline constexpr int Top = 2;
inline constexpr int Bottom = 3;
inline constexpr int Shoes = 4;
inline constexpr int Earrings = 5;
inline constexpr int Accessory = 6;
inline constexpr int Bag = 7;
inline constexpr int Necklace = 15;
inline constexpr int Blush = 16;
inline constexpr int Eyebrows = 17;
inline constexpr int Eyeshadow = 18;
inline constexpr int Hair = 19;
inline constexpr int Lens = 20;
inline constexpr int Lips = 21;
inline constexpr int Mascara = 22;
inline constexpr int Flowers = 23;
inline constexpr int Facemask = 24;
inline constexpr int Glass = 25;
inline constexpr int Socks = 26;
inline constexpr int Tattoo = 27;
inline constexpr int Jacket = 28;
inline constexpr int Hat = 32;
inline constexpr int Skin = 41;

}  // namespace stylora::TypeID
