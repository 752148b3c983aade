// Writes the seed corpus for nrbf_fuzz: a few valid streams of each root
// record, made by our own writer. Usage: nrbf_seeds <folder>

#include <cstdio>
#include <string>

#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"

using namespace progress;

// Fills a game save, a statistics save and a level description with sample values, encodes them
// with the project's own writer and stores them as five files in the given folder. The game save
// and the level also get a default-constructed twin, so the corpus holds both filled and bare
// streams. Exit code 2 means a wrong argument count, 1 a failed encode or write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    saved::GameSave save;
    save.availablePlanetsId = {1, 2, 5};
    save.acquiredSkins = {1, 4};
    save.crystalsCount = 120;
    save.yellowCrystalsCount = 7;
    save.skillList.densePlasma = true;
    save.acquiredSkills.densePlasma = true;
    save.acquiredSkills.ufoControl = true;
    save.sockets = 2;
    // The last id is outside ASCII: its 7 letters take 14 bytes in UTF-8, so the stream has a
    // string whose byte length differs from its letter count.
    save.completedCampaignLevels = {"c1_l1", "c1_l2", "уровень"};
    save.currentCampaign = 1;

    saved::StatSave stats;
    stats.firstTimeConnected = true;
    stats.gamesPlayed = 12;
    stats.gamesPlayedOffline = 12;
    stats.crystalsAcquired = 100;

    saved::LevelDescription level;
    level.criteria = saved::CampaignWinCriteria::KillAsteroid;
    level.winCount = 5;
    level.name = "First steps";
    level.id = "c1_l1";
    level.winShieldId = 2;
    saved::PlanetDescription planet;
    planet.id = 1;
    planet.isHuman = true;
    planet.isCampaignPlayer = true;
    planet.layer = 6;
    planet.position = {-3, 0, 0};
    planet.rotation = {0, 0, 0, 1};
    level.planets = {planet};
    saved::SpawnerDescription spawner;
    spawner.pause = 3;
    spawner.prefabs = {"Asteroids\\Big"};
    // One filled spawner and one left at its defaults put two elements of the same type with
    // different contents into one list.
    level.spawners = {spawner, saved::SpawnerDescription{}};
    saved::AsteroidDescription rock;
    rock.prefab = "Asteroids\\Small";
    level.asteroids = {rock};

    // The five writes share one try block, so the first exception skips the rest; files already
    // written stay.
    try {
        writeFileAtomically(dir + "/gamesave_sample.nrbf", saved::encode(save));
        writeFileAtomically(dir + "/gamesave_empty.nrbf", saved::encode(saved::GameSave{}));
        writeFileAtomically(dir + "/statsave_sample.nrbf", saved::encode(stats));
        writeFileAtomically(dir + "/level_sample.nrbf", saved::encode(level));
        writeFileAtomically(dir + "/level_empty.nrbf", saved::encode(saved::LevelDescription{}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
