// Submits the interface's draw list to the 2D renderer. Panels are built as shapes here
// (rounded, with a soft gloss), sprites come from the shape library, texts are wrapped to
// their rectangles and get a soft shadow.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/ShapeLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSystem.h"

namespace platform {

namespace {

Rgba ToRgba(Color c) { return {c.r, c.g, c.b, c.a}; }

long Q(float v, float step) { return std::lround(v / step); }

// The corner radius is held between 0 and half the shorter side: a 40 by 20 box asked for a radius
// of 30 gets 10, which makes round ends. A negative radius, which Panel can ask for when a thick
// border outgrows the corner, becomes 0.
Layer RoundedLayer(float w, float h, float corner, Rgba color) {
    Layer l;
    l.geometry.kind = GeometryKind::RoundedRect;
    l.geometry.size = {w, h};
    l.geometry.cornerRadius = std::clamp(corner, 0.0f, 0.5f * std::min(w, h));
    l.color = color;
    return l;
}

// Points are measured from the centre of the shape with y upward. The clip is needed because a
// gradient has no outline of its own here: without it the colour would not follow the rounded
// corners.
Layer Gradient(Float2 from, Float2 to, Rgba a, Rgba b, const Geometry& clip) {
    Layer l;
    l.kind = LayerKind::LinearGradient;
    l.from = from;
    l.to = to;
    l.stops = {{0.f, a}, {1.f, b}};
    l.clip = clip;
    return l;
}

// The three centre anchors fall to the default.
TextAlign Horizontal(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return TextAlign::Left;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return TextAlign::Right;
        default:
            return TextAlign::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int Vertical(TextAnchor a) { return static_cast<int>(a) / 3; }

// Breaks at each newline first, then fills lines greedily with words split at spaces. If seven
// letters fit, "one two six" becomes "one two" and "six". A single word wider than maxW is not
// split and overhangs. The result holds at least one line, since an empty text gives one empty
// line.
std::vector<std::string> Wrap(const std::string& text, float maxW,
                              const std::function<float(const std::string&)>& width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test is <= so that the position just past the end still counts: "a\n" gives "a" and then
    // an empty line, and an empty text gives its one line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string para = text.substr(start, end - start);
        // A width of zero or less turns wrapping off, leaving only the newlines in the text to
        // break lines.
        if (maxW <= 0 || width(para) <= maxW) {
            lines.push_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            while (i <= para.size()) {
                std::size_t j = para.find(' ', i);
                if (j == std::string::npos) j = para.size();
                const std::string word = para.substr(i, j - i);
                const std::string joined = line.empty() ? word : line + " " + word;
                // The first word of a line is taken whatever its width; otherwise an overlong word
                // would push an empty line ahead of itself.
                if (line.empty() || width(joined) <= maxW) {
                    line = joined;
                } else {
                    lines.push_back(line);
                    line = word;
                }
                i = j + 1;
            }
            // The loop stores a line only when the next word overflows it, so the last one is
            // still pending here.
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Finished shapes by text key, with the prefixes "panel:" and "fill:" keeping the two kinds apart.
// Both methods return references into the map; adding entries does not move the stored shapes, but
// clearing the map ends those references.
struct UiSystem::RenderCache {
    std::unordered_map<std::string, Shape> shapes;

    // Finds or builds the shape for a panel's look. Position is not in the key, so equal panels in
    // different places share one shape. A new property that changes the picture has to join the
    // key, or panels that differ only in it would show whichever was built first.
    const Shape& Panel(const UiDrawItem& it) {
        // At least one unit each way, because Submit divides by the box size when it scales a
        // shape on a world canvas.
        const float w = std::max(1.0f, it.rect.w), h = std::max(1.0f, it.rect.h);
        const Color& f = it.color;
        const Color& e = it.borderColor;
        char key[256];
        // Sizes are told apart by half units, borders by quarter units and colours by 1/255.
        // Panels 100 and 100.2 wide share the shape built first, and the draw call still passes
        // each its own rectangle or scale.
        std::snprintf(key, sizeof key, "panel:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%ld:%d", Q(w, 0.5f),
                      Q(h, 0.5f), Q(it.corner, 0.5f), Q(it.border, 0.25f), Q(f.r, 1 / 255.f),
                      Q(f.g, 1 / 255.f), Q(f.b, 1 / 255.f), Q(f.a, 1 / 255.f), Q(e.r, 1 / 255.f),
                      Q(e.g, 1 / 255.f), Q(e.b, 1 / 255.f), Q(e.a, 1 / 255.f), it.gloss ? 1 : 0);
        auto found = shapes.find(key);
        if (found != shapes.end()) return found->second;
        Shape s;
        s.name = key;
        s.box = {w, h};
        const Layer body = RoundedLayer(w, h, it.corner, ToRgba(f));
        // With a fully transparent fill both the body and the gloss are left out, so a panel can
        // be a bare border.
        if (f.a > 0) s.layers.push_back(body);
        // For a height of 40 the highlight fades from 0.30 at y = 20 to 0.04 at y = 2, and the
        // shade grows from 0 at y = 0 to 0.20 at y = -20. Both are clipped to the body's outline.
        if (it.gloss && f.a > 0) {
            // Light from above: a bright top half fading out, a slightly darker bottom.
            s.layers.push_back(
                Gradient({0, 0.5f * h}, {0, 0.05f * h}, {1, 1, 1, 0.30f}, {1, 1, 1, 0.04f}, body.geometry));
            s.layers.push_back(
                Gradient({0, 0}, {0, -0.5f * h}, {0, 0, 0, 0}, {0, 0, 0, 0.20f}, body.geometry));
        }
        if (it.border > 0 && e.a > 0) {
            // The outline is drawn in by half the border on each side so that a stroke centred on
            // it ends at the box: width 100 with border 4 gives an outline of 96, plus 2 on either
            // side. The radius shrinks by the same half to keep the curves parallel.
            Layer edge = RoundedLayer(w - it.border, h - it.border,
                                      body.geometry.cornerRadius - 0.5f * it.border, ToRgba(e));
            edge.stroke = it.border;
            s.layers.push_back(edge);
        }
        FinishShape(s);
        return shapes.emplace(key, std::move(s)).first->second;
    }

    // The left part of a shape: every layer without a clip of its own is clipped to it.
    const Shape& LeftPart(const Shape& base, float fill) {
        // Fills are rounded to 1/128, so a smoothly moving bar needs at most 129 shapes between 0
        // and 1 for each picture. A fill of 0.502 gives 64, the same as 0.5.
        const long q = Q(fill, 1 / 128.f);
        const std::string key = "fill:" + std::to_string(base.hash) + ":" + std::to_string(q);
        auto found = shapes.find(key);
        if (found != shapes.end()) return found->second;
        // Works on a copy: the base belongs to the shape library and is also drawn whole.
        Shape s = base;
        const float kept = base.box.x * static_cast<float>(q) / 128.f;
        Geometry clip;
        clip.kind = GeometryKind::RoundedRect;
        // The box is centred on the origin, so the kept part hangs from its left edge. With a
        // width of 200 and a fill of 0.25, kept is 50 and the centre -75, which covers -100 to
        // -50.
        clip.center = {-0.5f * base.box.x + 0.5f * kept, 0};
        // A tiny fill can round to 0, hence the minimum width. The double height keeps the clip's
        // top and bottom edges well away from the box.
        clip.size = {std::max(kept, 1e-4f), base.box.y * 2};
        for (Layer& l : s.layers)
            if (l.clip.kind == GeometryKind::None) l.clip = clip;
        FinishShape(s);
        return shapes.emplace(key, std::move(s)).first->second;
    }
};

UiSystem::UiSystem(const ShapeLibrary* shapes) : shapes_(shapes), cache_(std::make_unique<RenderCache>()) {
    // Systems nest: after creating A and then B, Current gives B, and destroying B makes it A
    // again.
    previous_ = current_;
    current_ = this;
}

UiSystem::~UiSystem() {
    if (current_ == this) current_ = previous_;
}

void UiSystem::Draw(Engine& engine, Renderer2D& r) {
    // Bounds the cache between frames. It is emptied before the list is submitted because Submit
    // draws through references into it.
    if (cache_->shapes.size() > 2048) cache_->shapes.clear();
    std::vector<const Object*> pressed;
    // A touch that ended this frame is still in presses_, so the finished flag is what stops its
    // button from being drawn as pressed.
    for (auto& [id, p] : presses_)
        if (Button* b = p.button.get(); b && !p.finished && !p.dragging) pressed.push_back(b->object());
    Submit(r, BuildDrawList(engine, pressed, engine.RealTime(), false, FocusedElement()), false);
}

void UiSystem::PrefetchHidden(Engine& engine, Renderer2D& r) {
    // Goes through the same Submit as drawing, so the panel keys and sizes asked for match those
    // used once the elements show. Nothing hidden counts as pressed or focused.
    Submit(r, BuildDrawList(engine, {}, engine.RealTime(), true), true);
}

// Walks the items in list order and turns each from canvas units into the space of its canvas.
// Panels, sprites and the caret all go through drawShape, which alone decides between prefetching,
// world drawing and screen drawing.
void UiSystem::Submit(Renderer2D& r, const UiDrawList& list, bool prefetch) {
    for (const UiDrawItem& it : list.items) {
        const UiCanvasPlacement& cp = list.canvases[static_cast<std::size_t>(it.canvas)];
        const int order = cp.sortingOrder;
        // Canvas units to window pixels (screen) or world points (world).
        auto toWorld = [&cp](Vec2 c) {
            // Canvas points run from the top left with y down, world points from the centre with y
            // up. With a reference size of 200 by 100 and a unit of 0.01, the point (150, 25)
            // becomes (0.5, 0.25) before rotation.
            const Vec2 local{(c.x - 0.5f * cp.referenceSize.x) * cp.unit.x,
                             -(c.y - 0.5f * cp.referenceSize.y) * cp.unit.y};
            const Vec2 w = cp.origin + local.Rotated(cp.rotation);
            return Float2{w.x, w.y};
        };
        auto toScreen = [&cp](const UiRect& rc) {
            return ScreenRect{cp.offset.x + rc.x * cp.scale, cp.offset.y + rc.y * cp.scale, rc.w * cp.scale,
                              rc.h * cp.scale};
        };
        auto drawShape = [&](const Shape& s, UiRect rc, Color tint) {
            // A turned image turns about its pivot: move the centre round it, then turn in place.
            const float turn = it.rotation;
            if (turn != 0) {
                const Vec2 c = UiRotateAbout(rc.Center(), it.pivot, turn);
                rc.x = c.x - 0.5f * rc.w;
                rc.y = c.y - 0.5f * rc.h;
            }
            // Prefetching passes shape, size and turn, but neither tint nor order.
            if (prefetch) {
                if (cp.world)
                    r.Prefetch(s, {rc.w * cp.unit.x / s.box.x, rc.h * cp.unit.y / s.box.y},
                               cp.rotation + turn);
                else
                    r.PrefetchScreenSprite(s, toScreen(rc), turn);
            } else if (cp.world) {
                const Vec2 c = rc.Center();
                r.DrawSprite(s, toWorld(c), cp.rotation + turn,
                             {rc.w * cp.unit.x / s.box.x, rc.h * cp.unit.y / s.box.y}, ToRgba(tint), order);
            } else {
                r.DrawScreenSprite(s, toScreen(rc), ToRgba(tint), order, turn);
            }
        };

        switch (it.kind) {
            case UiDrawKind::Panel:
                // The tint is white because the panel's colours are already part of its shape.
                drawShape(cache_->Panel(it), it.rect, {1, 1, 1, 1});
                break;
            case UiDrawKind::Sprite: {
                const Shape* s = shapes_ ? shapes_->Find(it.sprite) : nullptr;
                if (!s) {
                    LogWarningOnce("interface image: no shape named \"" + it.sprite + "\"");
                    break;
                }
                UiRect rc = it.rect;
                if (it.preserveAspect && s->box.x > 0 && s->box.y > 0) {
                    // The smaller ratio makes the whole picture fit: a 20 by 20 shape in a 100 by
                    // 50 rectangle has ratios 5 and 2.5, so it is drawn 50 by 50 about the same
                    // centre.
                    const float k = std::min(rc.w / s->box.x, rc.h / s->box.y);
                    const Vec2 c = rc.Center();
                    rc = {c.x - 0.5f * s->box.x * k, c.y - 0.5f * s->box.y * k, s->box.x * k, s->box.y * k};
                }
                if (it.fill <= 0) break;
                // The cut shape is drawn into the full rectangle, so a bar is uncovered from the
                // left instead of being squeezed. A full one uses the library's shape and adds
                // nothing to the cache.
                drawShape(it.fill < 1 ? cache_->LeftPart(*s, it.fill) : *s, rc, it.color);
                break;
            }
            case UiDrawKind::Text: {
                if (prefetch) break;  // a text is made in well under a millisecond
                TextStyle style;
                style.bold = it.bold;
                style.align = Horizontal(it.alignment);
                style.valign = TextVAlign::Top;
                // Measured in canvas units.
                const float measureScale = cp.world ? 1.0f : cp.scale;
                TextStyle probe = style;
                probe.size = it.fontSize * measureScale;
                auto width = [&](const std::string& s) {
                    return r.MeasureScreenText(s, probe).x / measureScale;
                };
                const std::vector<std::string> lines = Wrap(it.text, it.rect.w, width);
                // A fixed sample with a capital and a descender gives every line the same height,
                // whatever letters it holds. The factor 1.17 steps in when measuring yields no
                // height.
                const Float2 m = r.MeasureScreenText("Ag", probe);
                const float lineH = m.y > 0 ? m.y / measureScale : it.fontSize * 1.17f;
                const float total = lineH * static_cast<float>(lines.size());
                const int v = Vertical(it.alignment);
                // For a rectangle at y 10 with height 100 and two lines of 20, the block starts at
                // 10, 40 or 70. Text taller than a middle-aligned rectangle spills equally above
                // and below.
                const float top = v == 0   ? it.rect.y
                                  : v == 1 ? it.rect.y + 0.5f * (it.rect.h - total)
                                           : it.rect.y + it.rect.h - total;
                const float ax = style.align == TextAlign::Left    ? it.rect.x
                                 : style.align == TextAlign::Right ? it.rect.x + it.rect.w
                                                                   : it.rect.x + 0.5f * it.rect.w;
                auto put = [&](const std::string& line, Vec2 at, Color c) {
                    TextStyle st = style;
                    st.color = ToRgba(c);
                    if (cp.world) {
                        // A canvas turned over by a negative scale turns its letters over with
                        // the line, as it does its sprites: otherwise the line reads backwards
                        // in upright letters, or (a negative height) is not drawn at all.
                        st.size = it.fontSize * std::abs(cp.unit.y);
                        const Float2 flip{cp.unit.x < 0 ? -1.f : 1.f, cp.unit.y < 0 ? -1.f : 1.f};
                        r.DrawText(line, toWorld(at), cp.rotation, flip, st, order);
                    } else {
                        st.size = it.fontSize * cp.scale;
                        r.DrawScreenText(line, {cp.offset.x + at.x * cp.scale, cp.offset.y + at.y * cp.scale},
                                         st, order);
                    }
                };
                // The shadow's offset is 6% of the font size but at least 1 / scale, which is one
                // pixel on a screen canvas: size 20 at scale 2 gives 1.2 units, not 0.5. The 0.01
                // guards against dividing by zero.
                const float d = std::max(1.0f / std::max(cp.scale, 0.01f), it.fontSize * 0.06f);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const Vec2 at{ax, top + lineH * static_cast<float>(i)};
                    if (it.shadow) {
                        // Two offset copies, a faint far one and a darker near one, stand in for a
                        // blur. They go in before the line itself, and their alpha follows the
                        // text's, so fading text takes its shadow along.
                        put(lines[i], at + Vec2{0.5f * d, 2 * d}, {0, 0, 0, 0.18f * it.color.a});
                        put(lines[i], at + Vec2{0, d}, {0, 0, 0, 0.4f * it.color.a});
                    }
                    put(lines[i], at, it.color);
                }
                if (it.caret) {
                    const std::string& last = lines.empty() ? std::string() : lines.back();
                    const float w = it.caretAtStart ? 0 : width(last);
                    // Finds where the last line begins from its alignment: right-aligned at 200
                    // with a width of 60 it starts at 140, which puts the caret at 201.
                    const float left = style.align == TextAlign::Left    ? ax
                                       : style.align == TextAlign::Right ? ax - w
                                                                         : ax - 0.5f * w;
                    const float cw = std::max(2.0f, it.fontSize * 0.07f);
                    // An empty field shows the caret just before its placeholder.
                    const float x =
                        it.caretAtStart ? (style.align == TextAlign::Left ? ax - cw - 1 : ax) : left + w + 1;
                    const float y = top + lineH * static_cast<float>(lines.empty() ? 0 : lines.size() - 1);
                    // The caret is an ordinary small panel, so it shares the cache. Its alpha is 1
                    // even where the text is faint.
                    UiDrawItem caret;
                    caret.rect = {x, y + lineH * 0.15f, cw, lineH * 0.7f};
                    caret.color = {it.color.r, it.color.g, it.color.b, 1};
                    drawShape(cache_->Panel(caret), caret.rect, {1, 1, 1, 1});
                }
                break;
            }
        }
    }
}

}  // namespace platform
