// What a new player reads on the menu stays readable on every screen: no text runs off the
// screen or out of its place, and the bodies drifting through the menu's sky (planets and moons)
// never pass behind a text that is written on the sky itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "battle/BattlePlanet.h"
#include "menu/LevelEditor.h"
#include "platform/core/Camera.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "platform/view/AmbientMotion.h"
#include "platform/view/SpriteRenderer.h"

namespace {

using platform::UiRect;
using platform::Vec2;

/// A line of text as a player sees it: where its letters are (canvas units) and what it says.
struct Written {
    std::string screen, path, text;
    platform::Object* object = nullptr;
    UiRect letters;  // the letters' box
    UiRect place;    // the element's rectangle
    int lines = 1;
    bool onSky = false;  // no opaque panel or button behind it
};

std::string PathOf(const platform::Object* o, const platform::Object* root) {
    std::string p = o->name;
    for (const platform::Object* a = o->Parent(); a && a != root; a = a->Parent()) p = a->name + "/" + p;
    return p;
}

struct LayoutRig : menutest::MenuRig {
    std::unique_ptr<platform::Renderer2D> renderer = [] {
        platform::RendererOptions o;
        o.headless = true;
        std::string err;
        auto r = platform::Renderer2D::Create(o, &err);
        EXPECT_TRUE(r) << err;
        return r;
    }();

    LayoutRig() { LoadLobby(); }

    /// The screens of the menu, each opened the way the menu opens it.
    std::vector<platform::Object*> Screens() {
        menu::LobbyUI& l = Lobby();
        std::vector<platform::Object*> out;
        for (auto* s :
             {&l.modeSelectScreen, &l.localModesScreen, &l.splitModesScreen, &l.split2Mode, &l.split4Mode,
              &l.AI2Mode, &l.restartScreen, &l.skinSelectScreen, &l.abilitySelectScreen, &l.CampaignsSelect,
              &l.Campaign01, &l.Campaign02, &l.restartCampaign, &l.settingsScreen, &l.onlineModeScreen,
              &l.hostGameScreen, &l.joinGameScreen, &l.searchScreen, &l.restartScreenOnline})
            if (platform::Object* o = s->get()) out.push_back(o);
        return out;
    }

    /// Every line of text drawn on the screen now open.
    std::vector<Written> Texts(platform::Object* screen) {
        std::vector<Written> out;
        platform::Object* menuRoot = Find("Menu");
        for (platform::Text* t : screen->GetComponentsInChildren<platform::Text>()) {
            if (!t->IsEnabled() || t->text.empty() || t->color.a < 0.3f) continue;
            auto* rt = t->object()->GetComponent<platform::RectTransform>();
            if (!rt) continue;
            Written w;
            w.screen = screen->name;
            w.object = t->object();
            w.path = PathOf(t->object(), menuRoot);
            w.text = t->text;
            w.place = rt->Rect();
            platform::TextStyle style;
            style.size = t->fontSize;
            style.bold = t->bold;
            const platform::Float2 m = renderer->MeasureScreenText(t->text, style);
            const float lineH = m.y > 0 ? m.y : t->fontSize * 1.17f;
            // Wrapped as the interface wraps it: word by word into the element's width.
            std::istringstream words(t->text);
            std::string word, line;
            float widest = 0;
            w.lines = 0;
            while (words >> word) {
                const std::string longer = line.empty() ? word : line + " " + word;
                if (!line.empty() && renderer->MeasureScreenText(longer, style).x > w.place.w) {
                    widest = std::max(widest, renderer->MeasureScreenText(line, style).x);
                    ++w.lines;
                    line = word;
                } else {
                    line = longer;
                }
            }
            widest = std::max(widest, renderer->MeasureScreenText(line, style).x);
            ++w.lines;
            const float h = lineH * static_cast<float>(w.lines);
            const int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
            const float x = col == 0   ? w.place.x
                            : col == 1 ? w.place.x + 0.5f * (w.place.w - widest)
                                       : w.place.x + w.place.w - widest;
            const float y = row == 0   ? w.place.y
                            : row == 1 ? w.place.y + 0.5f * (w.place.h - h)
                                       : w.place.y + w.place.h - h;
            w.letters = {x, y, widest, h};
            w.onSky = true;
            for (platform::Object* a = t->object(); a && a != screen->Parent(); a = a->Parent())
                if (auto* img = a->GetComponent<platform::Image>();
                    img && img->IsEnabled() && img->color.a >= 0.85f &&
                    a->GetComponent<platform::RectTransform>() &&
                    a->GetComponent<platform::RectTransform>()->Rect().Contains(w.letters.Center()))
                    w.onSky = false;
            out.push_back(w);
        }
        return out;
    }
};

std::string Describe(const Written& w) {
    std::ostringstream s;
    s << w.screen << ": " << w.path << " \"" << w.text << "\" letters at (" << w.letters.x << ", "
      << w.letters.y << ") size " << w.letters.w << " x " << w.letters.h;
    return s.str();
}

// Letters are compared by their ink: the line box less the room a font keeps above capitals and
// below the baseline.
UiRect Ink(const Written& w) {
    const float pad = 0.15f * w.letters.h / static_cast<float>(w.lines);
    return UiRect{w.letters.x, w.letters.y + pad, w.letters.w, w.letters.h - 2 * pad};
}
bool Apart(const UiRect& a, const UiRect& b) {
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

TEST(MenuLayout, EveryTextFitsTheScreenAndItsOwnPlace) {
    LayoutRig rig;
    int seen = 0;
    for (platform::Object* screen : rig.Screens()) {
        rig.Lobby().SetScreen(screen);
        rig.Frames(2);
        for (const Written& w : rig.Texts(screen)) {
            ++seen;
            SCOPED_TRACE(Describe(w));
            EXPECT_GE(w.letters.x, 4.f) << "off the left edge";
            EXPECT_LE(w.letters.x + w.letters.w, 536.f) << "off the right edge";
            EXPECT_GE(w.letters.y, 0.f) << "off the top";
            EXPECT_LE(w.letters.y + w.letters.h, 960.f) << "off the bottom";
            EXPECT_LE(w.letters.w, w.place.w + 1) << "a word wider than its place";
            // A wrapped text may use a little more height than its place, never a whole line more.
            EXPECT_LE(w.letters.h, w.place.h + 0.5f * w.letters.h / static_cast<float>(w.lines))
                << w.lines << " lines in a place for fewer";
        }
    }
    EXPECT_GT(seen, 60) << "the screens were opened and their texts found";
}

TEST(MenuLayout, NoTextCoversAnotherTextOrAButtonOfItsScreen) {
    LayoutRig rig;
    const auto ink = Ink;
    const auto apart = Apart;
    platform::Object* menuRoot = rig.Find("Menu");
    for (platform::Object* screen : rig.Screens()) {
        rig.Lobby().SetScreen(screen);
        rig.Frames(2);
        const std::vector<Written> all = rig.Texts(screen);
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                EXPECT_TRUE(apart(ink(all[i]), ink(all[j])))
                    << Describe(all[i]) << "\n  covers " << Describe(all[j]);
        // A text over a button it does not belong to.
        for (platform::Button* b : screen->GetComponentsInChildren<platform::Button>()) {
            auto* rt = b->object()->GetComponent<platform::RectTransform>();
            if (!rt) continue;
            const UiRect r = rt->Rect();
            const std::string button = PathOf(b->object(), menuRoot);
            for (const Written& w : all) {
                bool own = false;
                for (platform::Object* a = w.object; a && !own; a = a->Parent()) own = a == b->object();
                if (own) continue;
                EXPECT_TRUE(apart(ink(w), r)) << Describe(w) << "\n  covers the button " << button;
            }
        }
    }
}

TEST(MenuLayout, TheSkysPlanetsAndMoonsNeverDriftBehindATextOnTheSky) {
    LayoutRig rig;
    // The bodies: every drifting or turning picture of the sky bigger than a twinkling star.
    struct Body {
        platform::Object* o;
        float radius;  // world units
    };
    std::vector<Body> bodies;
    float period = 0;
    for (platform::AmbientMotion* m : rig.engine->FindAll<platform::AmbientMotion>()) {
        auto* sr = m->object()->GetComponent<platform::SpriteRenderer>();
        const bool moves = m->spin != 0 || m->drift.x != 0 || m->drift.y != 0;
        if (!sr || !moves || std::min(sr->size.x, sr->size.y) < 0.6f) continue;
        bodies.push_back({m->object(), 0.5f * std::min(sr->size.x, sr->size.y) * 0.96f});
        period = std::max(period, m->driftPeriod);
    }
    ASSERT_GE(bodies.size(), 3u) << "the menu's planet and moons";
    platform::Camera* cam = platform::Camera::Main(*rig.engine);
    ASSERT_NE(cam, nullptr);
    // The menu's canvas shows exactly the camera's view: canvas units per world unit.
    const float k = 480.0f / cam->HalfHeight();
    const Vec2 c = cam->Center();
    std::vector<std::string> seen;
    int onSky = 0;
    for (platform::Object* screen : rig.Screens()) {
        rig.Lobby().SetScreen(screen);
        rig.Frames(60);
        std::vector<Written> texts = rig.Texts(screen);
        std::erase_if(texts, [](const Written& w) { return !w.onSky; });
        onSky += static_cast<int>(texts.size());
        // A whole drift of the slowest body, three looks a second.
        for (int step = 0; step < static_cast<int>(period * 3) + 1; ++step) {
            rig.Frames(20);
            for (const Body& b : bodies) {
                const platform::Vec3 p = b.o->Position();
                const Vec2 at{270 + (p.x - c.x) * k, 480 - (p.y - c.y) * k};
                const float r = b.radius * k;
                for (const Written& w : texts) {
                    const Vec2 near{std::clamp(at.x, w.letters.x, w.letters.x + w.letters.w),
                                    std::clamp(at.y, w.letters.y, w.letters.y + w.letters.h)};
                    if ((near - at).Length() >= r) continue;
                    const std::string what =
                        b.o->name + " behind " + w.screen + ": " + w.path + " \"" + w.text + "\"";
                    if (std::find(seen.begin(), seen.end(), what) == seen.end()) seen.push_back(what);
                }
            }
        }
    }
    EXPECT_GT(onSky, 20) << "texts on the sky were found";
    for (const std::string& s : seen) ADD_FAILURE() << s;
}

}  // namespace

// The sky's planet and moons drift behind the menu's panels and buttons: a panel that lets them
// show through looks like a smudge on it. Only a backdrop that dims the whole screen behind a
// dialog, thin lines, outlines and soft glows may be see-through.
TEST(MenuLayout, PanelsAndButtonsHideTheSkyBehindThem) {
    LayoutRig rig;
    menu::LobbyUI& l = rig.Lobby();
    struct Look {
        platform::Object* screen;
        const char* dialog;  // opened over the screen, or null
    };
    const Look looks[] = {
        {l.modeSelectScreen.get(), nullptr},
        {l.localModesScreen.get(), nullptr},
        {l.splitModesScreen.get(), nullptr},
        {l.split2Mode.get(), nullptr},
        {l.split4Mode.get(), nullptr},
        {l.AI2Mode.get(), nullptr},
        {l.restartScreen.get(), nullptr},
        {l.skinSelectScreen.get(), nullptr},
        {l.skinSelectScreen.get(), "Menu/SkinSelect/BuyPopup"},
        {l.abilitySelectScreen.get(), nullptr},
        {l.abilitySelectScreen.get(), "Menu/AbilitySelect/BuyDialog"},
        {l.CampaignsSelect.get(), nullptr},
        {l.CampaignsSelect.get(), "Menu/CampaignsSelect/CampaignPopup"},
        {l.Campaign01.get(), nullptr},
        {l.Campaign01.get(), "Menu/LevelPopup"},
        {l.Campaign02.get(), nullptr},
        {l.restartCampaign.get(), nullptr},
        {l.settingsScreen.get(), nullptr},
    };
    std::vector<std::string> seen;
    int panels = 0;
    for (const Look& look : looks) {
        ASSERT_NE(look.screen, nullptr);
        l.SetScreen(look.screen);
        platform::Object* dialog = look.dialog ? rig.Find(look.dialog) : nullptr;
        if (look.dialog) {
            ASSERT_NE(dialog, nullptr) << look.dialog;
            dialog->SetActive(true);
        }
        rig.Frames(2);
        const platform::UiDrawList list = platform::BuildDrawList(*rig.engine, {}, 0);
        std::vector<UiRect> opaque;  // drawn so far, hiding all behind them
        for (const platform::UiDrawItem& it : list.items) {
            if (it.kind == platform::UiDrawKind::Text || it.color.a < 0.05f) continue;
            // The faint ring of a socket the skin lacks is an outline: the sky shows in it anyway.
            const bool glow = it.sprite.find("glow") != std::string::npos || it.sprite == "ui_socket";
            const bool big = it.rect.w >= 40 && it.rect.h >= 40;
            const bool backdrop = it.rect.w >= 540 && it.rect.h >= 960;
            if (!big || glow || backdrop) continue;
            auto covers = [&](const UiRect& o) {
                return o.x <= it.rect.x && o.y <= it.rect.y && o.x + o.w >= it.rect.x + it.rect.w &&
                       o.y + o.h >= it.rect.y + it.rect.h;
            };
            const bool onSky = std::none_of(opaque.begin(), opaque.end(), covers);
            if (it.color.a >= 0.99f) {
                if (it.kind == platform::UiDrawKind::Panel) opaque.push_back(it.rect);
                ++panels;
                continue;
            }
            if (!onSky) continue;
            std::ostringstream s;
            s << look.screen->name << ": " << (it.source ? PathOf(it.source, rig.Find("Menu")) : "?")
              << (it.sprite.empty() ? "" : " (" + it.sprite + ")") << " lets the sky through (opacity "
              << it.color.a << ")";
            if (std::find(seen.begin(), seen.end(), s.str()) == seen.end()) seen.push_back(s.str());
        }
        if (dialog) dialog->SetActive(false);
    }
    EXPECT_GT(panels, 40) << "the screens' panels and buttons were drawn";
    for (const std::string& s : seen) ADD_FAILURE() << s;
}

// The level editor's tool bars lie over the arena: every text fits its place and the window
// whatever the level says (each goal, each planet to unlock, each kind of item selected), no
// text runs into another, and the planets of the level show their bars below the top rows.
TEST(MenuLayout, TheLevelEditorsTextsFitAndItsPlanetsBarsClearTheTopRows) {
    LayoutRig rig;
    rig.engine->LoadSceneNow("LevelEditor");
    rig.Frames(2);
    auto editors = rig.engine->FindAll<menu::LevelEditor>();
    ASSERT_EQ(editors.size(), 1u);
    menu::LevelEditor& ed = *editors[0];
    platform::Object* root = rig.Find("Editor");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> seen;
    int looked = 0;
    auto note = [&](const std::string& s) {
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    };
    auto look = [&] {
        rig.Frames(1);
        ++looked;
        const std::vector<Written> texts = rig.Texts(root);
        for (const Written& w : texts) {
            if (w.letters.x < 4 || w.letters.x + w.letters.w > 536 || w.letters.y < 0 ||
                w.letters.y + w.letters.h > 960)
                note(Describe(w) + ": off the window");
            if (w.letters.w > w.place.w + 1) note(Describe(w) + ": wider than its place");
            if (w.lines > 1 && w.object->Parent() && w.object->Parent()->GetComponent<platform::Button>())
                note(Describe(w) + ": a button's caption on two lines");
            if (w.lines > 1 && w.letters.h > w.place.h + 1)
                note(Describe(w) + ": more lines than its place holds");
            for (const Written& o : texts)
                if (&o < &w && !Apart(Ink(w), Ink(o))) note(Describe(w) + ": runs into " + Describe(o));
        }
    };
    look();
    // The top rows end where the lowest of their elements ends.
    float topRows = 0;
    for (platform::Object* o : root->Children())
        if (auto* rt = o->GetComponent<platform::RectTransform>();
            rt && o->ActiveSelf() && rt->Rect().y < 300)
            topRows = std::max(topRows, rt->Rect().y + rt->Rect().h);
    EXPECT_GT(topRows, 150) << "the top rows were found";
    platform::Camera* cam = platform::Camera::Main(*rig.engine);
    ASSERT_NE(cam, nullptr);
    const float k = 480.0f / cam->HalfHeight();
    const Vec2 c = cam->Center();
    int bars = 0;
    // The editor holds the planets still: their components are switched off.
    for (battle::BattlePlanet* p : rig.engine->FindAll<battle::BattlePlanet>(true)) {
        platform::SyncUiTransforms(p->object());
        for (auto* bar : p->object()->GetComponentsInChildren<platform::Bar>()) {
            ++bars;
            const platform::Vec3 at = bar->object()->Position();
            const float half = 0.5f * bar->object()->GetComponent<platform::RectTransform>()->sizeDelta.y *
                               0.01f * std::abs(bar->object()->LossyScale().y);
            const float top = 480 - (at.y + half - c.y) * k;
            EXPECT_GT(top, topRows) << "a bar of the planet at (" << p->object()->Position().x << ", "
                                    << p->object()->Position().y << ") lies under the top rows";
        }
    }
    EXPECT_GE(bars, 4) << "two planets, each with its health and energy bars";
    // Each setting through all its values, with the item it belongs to selected first.
    struct Sweep {
        void (menu::LevelEditor::*add)();
        void (menu::LevelEditor::*cycle)(int);
        int times;
    };
    const Sweep sweeps[] = {{nullptr, &menu::LevelEditor::CycleCriteria, 6},
                            {nullptr, &menu::LevelEditor::CycleUnlock, 12},
                            {&menu::LevelEditor::AddPlanet, &menu::LevelEditor::CyclePlanet, 10},
                            {&menu::LevelEditor::AddSpawner, &menu::LevelEditor::CycleTemplate, 8},
                            {&menu::LevelEditor::AddAsteroid, &menu::LevelEditor::CycleTemplate, 8}};
    for (const Sweep& sw : sweeps) {
        if (sw.add) (ed.*sw.add)();
        for (int i = 0; i < sw.times; ++i) {
            (ed.*sw.cycle)(1);
            look();
        }
    }
    EXPECT_EQ(looked, 1 + 6 + 12 + 10 + 8 + 8);
    for (const std::string& s : seen) ADD_FAILURE() << s;
}

// The nickname box holds the longest name it takes, in the widest letters, on one line.
TEST(MenuLayout, TheLongestNicknameFitsItsBoxOnOneLine) {
    LayoutRig rig;
    rig.Lobby().SetScreen(rig.Lobby().modeSelectScreen.get());
    auto* field = rig.Get<platform::InputField>("Menu/ModeSelect/NameBox/Name");
    ASSERT_NE(field, nullptr);
    ASSERT_GT(field->characterLimit, 0);
    field->SetText(std::string(static_cast<std::size_t>(field->characterLimit), 'W'));
    rig.Frames(1);
    int seen = 0;
    for (const Written& w : rig.Texts(rig.Lobby().modeSelectScreen.get()))
        if (w.path == "ModeSelect/NameBox/Name/Label") {
            ++seen;
            EXPECT_EQ(w.lines, 1) << Describe(w);
            EXPECT_LE(w.letters.w, w.place.w) << Describe(w);
        }
    EXPECT_EQ(seen, 1);
}
