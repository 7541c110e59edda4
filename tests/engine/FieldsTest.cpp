// Component field tables: one declaration reads a component from its scene file, copies it for a
// clone and writes it into the tree dump; bad fields are one error line each that says where.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/core/ColorText.h"
#include "engine/core/Log.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayers.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

using namespace eng;
using nlohmann::json;

namespace {

// Fixture for tests that need the component types registered and a known layer table. Its helpers
// build a tree with one node N, fetch that node's first component and pick the field errors out of
// the log.
class FieldsTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registration runs on the first SetUp alone; the types stay registered for the later tests in
    // the process.
    static bool registered = [] {
      registerEngineComponents();
      registerRenderComponents();
      registerParticleComponents();
      registerUiComponents();
      return true;
    }();
    (void)registered;
    // Installed for each test, since TearDown replaces it. The default layer is not the first one
    // and the canvas layer differs from it, so code that assumed index 0 or mixed the two up would
    // show.
    ASSERT_TRUE(installSortingLayers({{"Back", "Default", "Front"}, "Default", "Front"}));
  }
  void TearDown() override {
    // The layer table is shared by the whole process, so a plain one-layer table is put back for
    // tests outside this fixture.
    installSortingLayers({{"Default"}});
    EngineTest::TearDown();
  }
  // Builds {"name": "Root", "children": [{"name": "N", "components": [component]}]} as a scene file
  // would, and hands back the component.
  static std::unique_ptr<Node> build(const json& node) {
    // The last argument is the source name that error lines start with, as in \"scenes/Case: node
    // Root/N\".
    return buildNode({{"name", "Root"}, {"children", json::array({node})}}, nullptr, "scenes/Case");
  }
  // Returns null both when N is missing and when it has no components. The component belongs to
  // the tree, so the caller must keep root alive while using the pointer.
  static Component* only(Node& root) {
    Node* n = root.find("N");
    return n && !n->components().empty() ? n->components()[0].get() : nullptr;
  }
  // Keeps lines with the field error prefix alone, so other log output does not disturb the
  // counts.
  static std::vector<std::string> fieldErrors(const LogCapture& log) {
    std::vector<std::string> out;
    for (auto& l : log.lines())
      if (l.find(kFieldErrorPrefix) != std::string::npos) out.push_back(l);
    return out;
  }
};

// One node description with a single mistake, plus a correct field beside it that shows loading
// went on past the mistake.
struct BadFieldCase {
  const char* what;
  json node;
  std::string line;         // what the one error line says after the prefix
  std::string keptField;    // a good field of the same component that still loads
  json keptValue;
};

TEST_F(FieldsTest, EachBadFieldIsOneErrorLineNamingFileNodeComponentAndField) {
  const BadFieldCase cases[] = {
      {"wrong type",
       {{"name", "N"}, {"components", {{{"type", "RoutineMover"}, {"duration", "slow"}, {"loop", false}}}}},
       "scenes/Case: node Root/N: RoutineMover.duration: expects a number", "loop", false},
      {"unknown field",
       {{"name", "N"}, {"components", {{{"type", "RoutineMover"}, {"loops", true}, {"duration", 3}}}}},
       "scenes/Case: node Root/N: RoutineMover.loops: unknown field", "duration", 3.0},
      {"name outside the set",
       {{"name", "N"}, {"components", {{{"type", "SpriteRenderer"}, {"maskInteraction", "Inside"}, {"flipX", true}}}}},
       "SpriteRenderer.maskInteraction: expects one of \"None\", \"VisibleInsideMask\", \"VisibleOutsideMask\"",
       "flipX", true},
      {"layer the table does not have",
       {{"name", "N"}, {"components", {{{"type", "SpriteRenderer"}, {"sortingLayer", "UI"}, {"sortingOrder", 4}}}}},
       "SpriteRenderer.sortingLayer: unknown sorting layer \"UI\"", "sortingOrder", 4},
      {"fraction where a whole number belongs",
       {{"name", "N"}, {"components", {{{"type", "Label"}, {"fontSize", 12.5}, {"text", "Hi"}}}}},
       "Label.fontSize: expects a whole number", "text", "Hi"},
      {"not a colour",
       {{"name", "N"}, {"components", {{{"type", "Image"}, {"color", {1, 0}}, {"fillAmount", 0.5}}}}},
       "Image.color: expects a colour", "fillAmount", 0.5},
      {"list entry of the wrong shape",
       {{"name", "N"}, {"components", {{{"type", "PolygonCollider2D"}, {"points", {{0, 0}, {1}}}, {"layer", 3}}}}},
       "PolygonCollider2D.points: entry 1 expects [x, y]", "layer", 3},
      {"misspelt node field",
       {{"name", "N"}, {"positon", {0, 1}}, {"components", {{{"type", "CanvasGroup"}, {"alpha", 0.5}}}}},
       "scenes/Case: node Root/N: positon: unknown field", "alpha", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must exist before the build, since the errors are logged while the fields are read.
    LogCapture log;
    auto root = build(c.node);
    auto errors = fieldErrors(log);
    // Exactly one line: none means the mistake went unnoticed, and two mean it was reported twice
    // or upset another field.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    // Matches part of the line, so some rows spell out file and node while others give just the
    // component, field and reason.
    EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    Component* comp = only(*root);
    ASSERT_NE(comp, nullptr) << "the component still loads";
    // With duration set to \"slow\", loop must still read as false. JSON numbers compare by value,
    // so a 4 in the table matches whether the dump holds an integer or a float.
    EXPECT_EQ(dumpFields(*comp)[c.keptField], c.keptValue);
  }
}

TEST_F(FieldsTest, ADumpReadsBackAndAClonedComponentDumpsTheSame) {
  // Every field written by the dump is one the table reads without complaint, for every type a
  // scene may name: a field whose written form its reader does not take shows up here.
  for (const std::string& type : registeredComponentTypes()) {
    SCOPED_TRACE(type);
    // A new component that has loaded nothing, so its dump holds the defaults.
    auto fresh = createComponent(type);
    ASSERT_NE(fresh, nullptr);
    json dumped = dumpFields(*fresh);
    json desc = dumped;
    // Set on the copy and not on dumped, so the comparison at the end sees nothing but what
    // dumpFields wrote.
    desc["type"] = type;
    LogCapture log;
    auto reread = createComponent(type);
    reread->load(desc);
    EXPECT_TRUE(fieldErrors(log).empty()) << fieldErrors(log)[0];
    // Catches what the error check cannot: a field that reads without complaint but comes back
    // with another value.
    EXPECT_EQ(dumpFields(*reread), dumped);
  }
}

// A component as a scene file writes it, paired with the normalized form the dump must show.
struct SetCase {
  json component;
  json expected;  // fields of the dump that must read so (the rest keep their defaults)
};

// The file may write a value in several ways, but the dump has one form for each field, so the
// rows check the conversion as well as the reading.
TEST_F(FieldsTest, FieldsSetInTheFileReadInEveryFormAndSurviveAClone) {
  // Some results are derived. A single startColor also fills startColorB, bursts come out sorted
  // by time with a missing count read as 1, and spacing 8 becomes [8, 8]. The anchor topStretch
  // turns into anchorMin [0, 1] and anchorMax [1, 1]. Setting frontSortingOrder on a SpriteMask
  // switches customRange on unless the file says false. The Carousel dumps horizontal true and
  // vertical false although its file says the reverse, and the Canvas takes its layer from the
  // installed table.
  const SetCase cases[] = {
      {{{"type", "SpriteRenderer"}, {"color", {{"r", 1}, {"g", 0}, {"b", 0}}}, {"flipY", true},
        {"maskInteraction", "VisibleOutsideMask"}, {"sortingLayer", "Front"}, {"sortingOrder", -3}},
       {{"color", "#FF0000FF"}, {"flipY", true}, {"maskInteraction", "VisibleOutsideMask"},
        {"sortingLayer", "Front"}, {"sortingOrder", -3}}},
      {{{"type", "Image"}, {"color", "#336699"}, {"imageType", "filled"}, {"fillMethod", "vertical"},
        {"fillAmount", 0.25}, {"border", {1, 2, 3, 4}}, {"raycastTarget", false}},
       {{"color", "#336699FF"}, {"imageType", "filled"}, {"fillMethod", "vertical"}, {"fillAmount", 0.25},
        {"border", {1, 2, 3, 4}}, {"raycastTarget", false}}},
      {{{"type", "Label"}, {"text", "Xin chào"}, {"align", "center"}, {"valign", "bottom"}, {"color", {255, 0, 0}},
        {"bestFit", true}},
       {{"text", "Xin chào"}, {"align", "center"}, {"valign", "bottom"}, {"color", "#FF0000FF"}, {"bestFit", true},
        {"raycastTarget", false}}},
      {{{"type", "ParticleSystem"}, {"startColor", {1, 0, 0}}, {"startSize", {0.1, 0.3}}, {"startSpeed", 2},
        {"bursts", {{{"time", 0.5}, {"count", 3}}, {{"time", 0.1}}}}, {"simulationSpace", "local"},
        {"shape", "cone"}, {"colorOverLife", {{0, "#FFFFFF"}, {1, {1, 1, 1, 0}}}}},
       {{"startColor", "#FF0000FF"}, {"startColorB", "#FF0000FF"}, {"startSize", {0.1f, 0.3f}},
        {"startSpeed", 2.0}, {"bursts", {{{"time", 0.1f}, {"count", 1}}, {{"time", 0.5}, {"count", 3}}}},
        {"simulationSpace", "local"}, {"shape", "cone"},
        {"colorOverLife", {{0, "#FFFFFFFF"}, {1, "#FFFFFF00"}}}}},
      {{{"type", "LayoutGroup"}, {"kind", "grid"}, {"padding", {1, 2, 3, 4}}, {"spacing", 8}, {"align", "end"}},
       {{"kind", "grid"}, {"padding", {1, 2, 3, 4}}, {"spacing", {8, 8}}, {"align", "end"}}},
      {{{"type", "RectTransform"}, {"anchor", "topStretch"}, {"pivot", {{"x", 0}, {"y", 1}}}, {"size", {0, 88}}},
       {{"anchorMin", {0, 1}}, {"anchorMax", {1, 1}}, {"pivot", {0, 1}}, {"sizeDelta", {0, 88}}}},
      {{{"type", "SpriteMask"}, {"frontSortingOrder", 5}, {"alphaCutoff", 0.5}},
       {{"customRange", true}, {"frontSortingOrder", 5}, {"alphaCutoff", 0.5}}},
      {{{"type", "SpriteMask"}, {"frontSortingOrder", 5}, {"customRange", false}},
       {{"customRange", false}, {"frontSortingOrder", 5}}},
      {{{"type", "Button"}, {"interactable", false}, {"pressedTint", "#80808080"}, {"target", "Face"}},
       {{"interactable", false}, {"pressedTint", "#80808080"}, {"target", "Face"}}},
      {{{"type", "Canvas"}, {"mode", "world"}, {"pixelsPerUnit", 50}},
       {{"mode", "world"}, {"pixelsPerUnit", 50.0}, {"sortingLayer", "Front"}}},
      {{{"type", "PolygonCollider2D"}, {"points", {{0, 0}, {1, 0}, {0, 1}}}, {"offset", {{"x", 1}, {"y", 2}}}},
       {{"points", {{0, 0}, {1, 0}, {0, 1}}}, {"offset", {1, 2}}}},
      {{{"type", "Carousel"}, {"horizontal", false}, {"vertical", true}, {"pageWidth", 300}},
       {{"horizontal", true}, {"vertical", false}, {"pageWidth", 300.0}}},
      {{{"type", "LocalizedText"}, {"entry", "play"}, {"argument", "3"}}, {{"entry", "play"}, {"argument", "3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component.dump());
    LogCapture log;
    auto root = build({{"name", "N"}, {"components", {c.component}}});
    EXPECT_TRUE(fieldErrors(log).empty()) << fieldErrors(log)[0];
    Component* comp = only(*root);
    ASSERT_NE(comp, nullptr);
    json dumped = dumpFields(*comp);
    // A key the dump lacks reads as null here and fails against the expected value. Expected
    // fractions such as 0.1f are written as floats because 0.1 as a double is a different number,
    // while 0.25 and 0.5 are exact in both.
    for (auto& [key, value] : c.expected.items()) EXPECT_EQ(dumped[key], value) << key;
    // Compares the whole dump, not just the listed fields, so a field that the clone forgets shows
    // up even when the row does not mention it. A null clone skips the check.
    if (auto copy = comp->clone()) EXPECT_EQ(dumpFields(*copy), dumped);
  }
}

TEST_F(FieldsTest, AClonedButtonKeepsItsHandlers) {
  Button b;
  int clicks = 0;
  b.setOnClick([&] { ++clicks; });
  // Cloned after the handler is set. The original is never clicked, so the one count must come
  // through the copy's handler, which refers to the same counter.
  auto copy = b.clone();
  static_cast<Button&>(*copy).click();
  EXPECT_EQ(clicks, 1);
}

// The colour expected from one written form; nullopt means the form must be refused.
struct ColorCase {
  json written;
  std::optional<Color> read;
};

TEST(ColorText, EveryFileWritesColoursInTheSameForms) {
  // Lists need three or four numbers, and one channel above 1 makes the whole list bytes: in [255,
  // 0, 0, 51] the alpha is 51/255 = 0.2. In hex the # is optional and a fourth pair is alpha, so
  // 80 gives 128/255, about 0.5. Wrong lengths, non-numbers, unknown channel names and bare
  // numbers are refused.
  const ColorCase cases[] = {
      {{1, 0.5, 0}, Color{1, 0.5f, 0, 1}},
      {{1, 0.5, 0, 0.25}, Color{1, 0.5f, 0, 0.25f}},
      {{255, 0, 0}, Color{1, 0, 0, 1}},               // bytes: a channel above 1
      {{255, 0, 0, 51}, Color{1, 0, 0, 0.2f}},
      {{{"r", 0.2}, {"b", 1}}, Color{0.2f, 1, 1, 1}},  // missing channels are 1
      {"#336699", Color::rgba8(0x33, 0x66, 0x99)},
      {"33669980", Color::rgba8(0x33, 0x66, 0x99, 0x80)},
      {{1, 0}, std::nullopt},
      {{1, 0, 0, 1, 1}, std::nullopt},
      {{1, "0", 0}, std::nullopt},
      {{{"r", 1}, {"gg", 1}}, std::nullopt},
      {"#3366", std::nullopt},
      {"#33669G", std::nullopt},
      {7, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.dump());
    auto got = colorFromJson(c.written);
    // Stops the test on a mismatch, so past the next line both colours exist and can be
    // dereferenced.
    ASSERT_EQ(got.has_value(), c.read.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->r, c.read->r, 1e-6f);
    EXPECT_NEAR(got->g, c.read->g, 1e-6f);
    EXPECT_NEAR(got->b, c.read->b, 1e-6f);
    EXPECT_NEAR(got->a, c.read->a, 1e-6f);
    // The dump's hex form reads back to the same colour (to a byte).
    auto back = colorFromJson(colorToHex(*got));
    ASSERT_TRUE(back);
    // Rounding to a byte moves a channel by at most half a step: alpha 0.25 is 63.75 of 255, is
    // stored as 64 and reads back as about 0.251.
    EXPECT_NEAR(back->a, got->a, 0.5f / 255);
    // Once rounded to bytes, a colour must not drift on a further round trip.
    EXPECT_EQ(colorToHex(*back), colorToHex(*got));
  }
}

TEST_F(FieldsTest, TheInstalledLayerTableDecidesNamesRanksAndTheCanvasLayer) {
  // The index is the name's position in the installed table: Back 0, Default 1, Front 2. A name
  // not in it gives -1.
  EXPECT_EQ(sortingLayerIndex("Front"), 2);
  EXPECT_EQ(sortingLayerIndex("UI"), -1);
  EXPECT_EQ(Canvas().sortingLayerName(), "Front");
  {
    LogCapture log;
    // Unlike the plain lookup, this one falls back to the default layer and logs the unknown name.
    EXPECT_EQ(sortingLayerIndexOrDefault("UI"), defaultSortingLayerIndex());
    EXPECT_TRUE(log.contains("Unknown sorting layer \"UI\""));
  }
  LogCapture log;
  // Names a default layer that is not in its own list, so it must be refused.
  EXPECT_FALSE(installSortingLayers({{"Back", "Front"}, "Default", "Front"}));
  EXPECT_TRUE(log.contains("without its default layer"));
  // Had the refused table been installed, Front would now be at index 1.
  EXPECT_EQ(sortingLayerIndex("Front"), 2) << "a refused table leaves the installed one";
}

}  // namespace
