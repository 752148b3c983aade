// The seats' colours stay apart for colour-blind players: every two of the four differ by
// at least ΔE2000 10 in normal vision and under simulated deuteranopia, protanopia and
// tritanopia (full-severity simulation matrices on linear RGB, CIELAB under D65).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "battle/PlayerColor.h"

namespace {

using Mat = std::array<std::array<double, 3>, 3>;
// A colour in CIELAB: L is the lightness, a and b the two colour axes, whose length together is
// the chroma.
struct Lab {
    double L, a, b;
};

// Undoes the sRGB transfer curve, since the simulation matrices and the XYZ sums below hold only
// for linear light.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Takes a colour through the vision matrix to XYZ and then to Lab. The clamp is needed because the
// matrices have negative weights and weights above 1: under protanopia pure blue would give a red
// of about -0.205, which is held at 0.
Lab Seen(platform::Color c, const Mat& m) {
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double X = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double Y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double Z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    // Near black the cube root gives way to a straight line; both give 6/29 at the switch point,
    // so there is no jump.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    // X and Z are divided by those of the white point; white's Y is already 1. White so comes out
    // at L 100 with a and b near 0.
    const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Rad(double deg) { return deg * M_PI / 180; }

// CIEDE2000 (Sharma, Wu and Dalal's formulation).
double DeltaE2000(const Lab& x, const Lab& y) {
    const double C1 = std::hypot(x.a, x.b), C2 = std::hypot(y.a, y.b), Cb = (C1 + C2) / 2;
    // Stretches the a axis for dull colours: G is 0.5 at zero chroma and falls towards 0 as the
    // chroma grows.
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cb, 7) / (std::pow(Cb, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + G) * x.a, a2 = (1 + G) * y.a;
    const double C1p = std::hypot(a1, x.b), C2p = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        const double h = std::atan2(b, a) * 180 / M_PI;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    double dh = 0;
    if (C1p * C2p != 0) {
        dh = h2 - h1;
        // Goes the short way round the hue circle: from 350 to 10 the plain difference is -340,
        // which becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = y.L - x.L, dC = C2p - C1p;
    const double dH = 2 * std::sqrt(C1p * C2p) * std::sin(Rad(dh / 2));
    const double Lb = (x.L + y.L) / 2, Cbp = (C1p + C2p) / 2;
    double hb = h1 + h2;
    // The mean hue must lie on the short arc too: 350 and 20 add up to 370 and give 5, not 185.
    // When either colour is grey the sum is kept unhalved.
    if (C1p * C2p != 0) hb = std::abs(h1 - h2) <= 180 ? hb / 2 : (hb < 360 ? (hb + 360) / 2 : (hb - 360) / 2);
    const double T = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) +
                     0.32 * std::cos(Rad(3 * hb + 6)) - 0.20 * std::cos(Rad(4 * hb - 63));
    const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(Cbp, 7) / (std::pow(Cbp, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lb - 50, 2) / std::sqrt(20 + std::pow(Lb - 50, 2));
    const double Sc = 1 + 0.045 * Cbp, Sh = 1 + 0.015 * Cbp * T;
    const double Rt = -std::sin(Rad(2 * dTheta)) * Rc;
    return std::sqrt(std::pow(dL / Sl, 2) + std::pow(dC / Sc, 2) + std::pow(dH / Sh, 2) +
                     Rt * (dC / Sc) * (dH / Sh));
}

TEST(PlayerColor, TheFourSeatsStayApartInNormalVisionAndUnderTheThreeCommonColourBlindnesses) {
    // Known pairs from the literature first, so the measure itself is right.
    EXPECT_NEAR(DeltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-3);
    // This pair crosses hue 0: hues of 0 and about 332.5 give a difference of -27.5 and a mean of
    // 346.25, so the wrapping is tested as well.
    EXPECT_NEAR(DeltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-3);

    const struct {
        const char* name;
        Mat m;
    } visions[] = {
        {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"deuteranopia",
         {{{0.367322, 0.860646, -0.227968},
           {0.280085, 0.672501, 0.047413},
           {-0.011820, 0.042940, 0.968881}}}},
        {"protanopia",
         {{{0.152286, 1.052583, -0.204868},
           {0.114503, 0.786281, 0.099216},
           {-0.003882, -0.048116, 1.051998}}}},
        {"tritanopia",
         {{{1.255528, -0.076749, -0.178779},
           {-0.078411, 0.930809, 0.147602},
           {0.004733, 0.691367, 0.303900}}}},
    };
    for (const auto& v : visions)
        for (int a = 6; a <= 9; ++a)
            for (int b = a + 1; b <= 9; ++b) {
                // Six pairs under four visions make 24 checks.
                const double d =
                    DeltaE2000(Seen(battle::PlayerColor(a), v.m), Seen(battle::PlayerColor(b), v.m));
                EXPECT_GE(d, 10.0) << "players " << a - 5 << " and " << b - 5 << " under " << v.name;
            }
    EXPECT_EQ(battle::PlayerColor(5), platform::Color::White()) << "no seat, no seat's colour";
}

}  // namespace
