// Cross-check of our saved files with the runtime's own binary formatter.
//
// Build: mcs -target:exe -out:Spinshot.exe NrbfCheck.cs
// (the assembly must be named Spinshot, version 1.0.0.0, so that the type
// names and the library record match the ones the game writes).
//
//   mono Spinshot.exe read KIND FILE        deserialize FILE, print it as JSON
//   mono Spinshot.exe write KIND FILE       serialize a sample record to FILE
//   mono Spinshot.exe rewrite KIND IN OUT   deserialize IN and serialize it to OUT
//
// KIND is save, stat or level. JSON: object members sorted by name, floats
// as the exact decimal value of the float, enumerations as their integer,
// non-ASCII as \u escapes, null as null.

using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

public class SaveManager
{
    [Serializable]
    public class SkillList
    {
        public bool obsoletePlasma;
        public bool densePlasma;
        public bool selectiveGravityBonus;
        public bool toxicFind;
        public bool droneDefence;
        public bool explodeAfterDeath;
        public bool minePunch;
        public bool ufoControl;
        public bool quickLooting;
    }

    [Serializable]
    public class GameSave
    {
        public List<int> availablePlanetsId;
        public List<int> acquiredSkins;
        public int crystalsCount;
        public int yellowCrystalsCount;
        public SkillList skillList;
        public SkillList acquiredSkills;
        public int sockets;
        public List<string> completedCampaignLevels;
        public int currentCampaign;
    }
}

public class StatManager
{
    [Serializable]
    public class StatSave
    {
        public bool firstTimeConnected;
        public bool firstGameStarted;
        public bool firstGameCompleted;
        public int gamesPlayed;
        public int gamesPlayedOnline;
        public int gamesPlayedOffline;
        public int crystalsSpend;
        public int onlineWins;
        public int crystalsAcquired;
        public int gamesPlayedWithAI;
        public int winAI;
    }
}

public class TrainingManager
{
    public enum CampaignWinCriteria { KillBot, KillAsteroid, KillCrystal, KillTesla, KillUfo, KillBonus }

    [Serializable]
    public class PVector
    {
        public float x, y, z;
        public PVector() { }
        public PVector(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
    }

    [Serializable]
    public class PQuaternion
    {
        public float x, y, z, w;
        public PQuaternion() { }
        public PQuaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    [Serializable]
    public class PlanetDescription
    {
        public int skinID;
        public int id;
        public bool isHuman;
        public float autoCoolDown;
        public float autoRange;
        public int layer;
        public bool isCampaignPlayer;
        public PVector position;
        public PQuaternion rotation;
        public int maxHealth = 3;
    }

    [Serializable]
    public class SpawnerDescription
    {
        public float pause;
        public List<string> prefabs;
        public bool isActive = true;
        public PVector position;
        public PQuaternion rotation;
        public bool setNormalAsteroidSpeed;
        public bool ufoAttacksPlayer;
    }

    [Serializable]
    public class AsteroidDescription
    {
        public string prefab;
        public PVector position;
        public PQuaternion rotation;
        public bool isMoving;
    }

    [Serializable]
    public class LevelDescription
    {
        public CampaignWinCriteria criteria;
        public int winCount;
        public string name;
        public string id;
        public string description;
        public string message;
        public string messageRus;
        public int winBlueCrystals;
        public int winYellowCrystals;
        public int winShieldId;
        public int winSkinId;
        public SaveManager.SkillList winSkill;
        public List<PlanetDescription> planets;
        public List<SpawnerDescription> spawners;
        public List<AsteroidDescription> asteroids;
    }
}

// Our types must carry the exact library name the game writes (the runtime
// itself would accept another version of a library without a public key);
// the runtime's own types fall back to the formatter's resolution.
sealed class GameBinder : SerializationBinder
{
    public const string GameLibrary = "Spinshot, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    public override Type BindToType(string assemblyName, string typeName)
    {
        if (assemblyName == GameLibrary) return typeof(GameBinder).Assembly.GetType(typeName, true);
        bool namesGame = assemblyName.StartsWith("Spinshot", StringComparison.Ordinal) ||
                         (typeName.Contains("Spinshot") && !typeName.Contains(GameLibrary));
        if (namesGame) throw new SerializationException("unexpected library for " + typeName + ": " + assemblyName);
        return null;
    }
}

static class Samples
{
    // A list whose capacity exceeds its size and whose change counter is not
    // its size: grown by Add, then shrunk by RemoveAt.
    static List<T> Grown<T>(T[] kept, T extra)
    {
        var list = new List<T>();
        foreach (T v in kept) list.Add(v);
        list.Add(extra);
        list.RemoveAt(list.Count - 1);
        return list;
    }

    public static SaveManager.GameSave Save()
    {
        var s = new SaveManager.GameSave();
        s.availablePlanetsId = Grown(new[] { 1, 4, 2, 9, 7 }, 11);  // size 5, capacity 8, version 7
        s.acquiredSkins = null;                                     // a null list
        s.crystalsCount = int.MaxValue;
        s.yellowCrystalsCount = -5;
        s.skillList = new SaveManager.SkillList();
        s.skillList.toxicFind = true;
        s.skillList.quickLooting = true;
        s.acquiredSkills = null;                                    // a null record
        s.sockets = 3;
        string won = "lev_1";
        // The same string object twice, an empty one, Cyrillic, CJK and a surrogate pair.
        s.completedCampaignLevels = Grown(new[] { won, "", "уровень 2", won, "关卡\U0001F680" }, "x");
        s.currentCampaign = -1;
        return s;
    }

    public static StatManager.StatSave Stat()
    {
        var s = new StatManager.StatSave();
        s.firstTimeConnected = true;
        s.firstGameCompleted = true;
        s.gamesPlayed = 50;
        s.gamesPlayedOnline = 20;
        s.gamesPlayedOffline = 30;
        s.crystalsSpend = -3;
        s.onlineWins = 7;
        s.crystalsAcquired = 5000;
        s.gamesPlayedWithAI = int.MinValue;
        s.winAI = 2;
        return s;
    }

    public static TrainingManager.LevelDescription Level()
    {
        var l = new TrainingManager.LevelDescription();
        l.criteria = TrainingManager.CampaignWinCriteria.KillAsteroid;
        l.winCount = 5;
        l.name = "Astéroïdes";
        l.id = "c1_l3";
        l.description = "Détruis 5 astéroïdes";
        l.message = null;                                           // a null string
        l.messageRus = "Уничтожь астероиды";
        l.winBlueCrystals = 10;
        l.winYellowCrystals = 3;
        l.winShieldId = 4;
        l.winSkinId = 12;
        l.winSkill = new SaveManager.SkillList();
        l.winSkill.minePunch = true;

        var human = new TrainingManager.PlanetDescription();
        human.skinID = 3;
        human.id = 1;
        human.isHuman = true;
        human.layer = 6;
        human.isCampaignPlayer = true;
        human.position = new TrainingManager.PVector(-2.5f, 0.25f, 0f);
        human.rotation = new TrainingManager.PQuaternion(0f, 0f, 0.70710678f, 0.70710678f);
        var bot = new TrainingManager.PlanetDescription();
        bot.skinID = 7;
        bot.id = 2;
        bot.autoCoolDown = 1.25f;
        bot.autoRange = 0.1f;
        bot.layer = 7;
        bot.maxHealth = 1;
        bot.position = human.position;                              // one object referenced twice
        bot.rotation = null;                                        // a null nested record
        l.planets = new List<TrainingManager.PlanetDescription> { human, bot };

        string big = "Asteroids\\Big";
        var s1 = new TrainingManager.SpawnerDescription();
        s1.pause = 2f;
        s1.prefabs = Grown(new[] { big, "Asteroids\\Small" }, big);
        s1.position = new TrainingManager.PVector(0f, 5f, 0f);
        s1.rotation = new TrainingManager.PQuaternion(0f, 0f, 0f, 1f);
        var s2 = new TrainingManager.SpawnerDescription();      // two empty lists sharing one array
        s2.prefabs = new List<string>();
        s2.isActive = false;
        s2.ufoAttacksPlayer = true;
        var s3 = new TrainingManager.SpawnerDescription();
        s3.prefabs = new List<string>();
        s3.setNormalAsteroidSpeed = true;
        var s4 = new TrainingManager.SpawnerDescription();      // a null list
        s4.prefabs = null;
        s4.pause = -1e-5f;
        l.spawners = new List<TrainingManager.SpawnerDescription> { s1, s2, s3, s4 };

        var a = new TrainingManager.AsteroidDescription();
        a.prefab = big;                                             // shared with the spawner's list
        a.position = new TrainingManager.PVector(1e10f, -3f, 0.5f);
        a.rotation = new TrainingManager.PQuaternion(0f, 0f, 0f, 1f);
        a.isMoving = true;
        var b = new TrainingManager.AsteroidDescription();
        b.prefab = new string('*', 300);                            // a two-byte length prefix
        // The same object twice in a row, then spare capacity of more than 255
        // slots: size 3, capacity 512.
        l.asteroids = new List<TrainingManager.AsteroidDescription> { a, a, b };
        for (int i = 0; i < 300; ++i) l.asteroids.Add(b);
        l.asteroids.RemoveRange(3, 300);
        return l;
    }
}

static class Json
{
    public static void Write(StringBuilder o, object v)
    {
        if (v == null) { o.Append("null"); return; }
        if (v is string) { Text(o, (string)v); return; }
        if (v is bool) { o.Append((bool)v ? "true" : "false"); return; }
        if (v is int) { o.Append(((int)v).ToString(CultureInfo.InvariantCulture)); return; }
        if (v is float) { o.Append(((double)(float)v).ToString("G17", CultureInfo.InvariantCulture)); return; }
        if (v is Enum) { o.Append(Convert.ToInt32(v, CultureInfo.InvariantCulture).ToString(CultureInfo.InvariantCulture)); return; }
        if (v is IList)
        {
            o.Append('[');
            bool first = true;
            foreach (object e in (IList)v)
            {
                if (!first) o.Append(',');
                first = false;
                Write(o, e);
            }
            o.Append(']');
            return;
        }
        FieldInfo[] fields = v.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance);
        Array.Sort(fields, (a, b) => string.CompareOrdinal(a.Name, b.Name));
        o.Append('{');
        for (int i = 0; i < fields.Length; ++i)
        {
            if (i > 0) o.Append(',');
            Text(o, fields[i].Name);
            o.Append(':');
            Write(o, fields[i].GetValue(v));
        }
        o.Append('}');
    }

    static void Text(StringBuilder o, string s)
    {
        o.Append('"');
        foreach (char c in s)
        {
            if (c == '"' || c == '\\') o.Append('\\').Append(c);
            else if (c < 0x20 || c > 0x7E) o.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
            else o.Append(c);
        }
        o.Append('"');
    }
}

static class Program
{
    static Type RootType(string kind)
    {
        switch (kind)
        {
            case "save": return typeof(SaveManager.GameSave);
            case "stat": return typeof(StatManager.StatSave);
            case "level": return typeof(TrainingManager.LevelDescription);
        }
        throw new ArgumentException("unknown kind '" + kind + "' (save, stat or level)");
    }

    static object Sample(string kind)
    {
        RootType(kind);
        if (kind == "save") return Samples.Save();
        if (kind == "stat") return Samples.Stat();
        return Samples.Level();
    }

    static BinaryFormatter Formatter()
    {
        var f = new BinaryFormatter();
        f.Binder = new GameBinder();
        return f;
    }

    static object Read(string kind, string path)
    {
        using (FileStream s = File.OpenRead(path))
        {
            object root = Formatter().Deserialize(s);
            if (root == null || root.GetType() != RootType(kind))
            {
                throw new SerializationException(path + ": root is " + (root == null ? "null" : root.GetType().FullName) +
                                                 ", expected " + RootType(kind).FullName);
            }
            return root;
        }
    }

    static void Write(object root, string path)
    {
        using (FileStream s = File.Create(path)) Formatter().Serialize(s, root);
    }

    static int Main(string[] args)
    {
        try
        {
            if (args.Length == 3 && args[0] == "read")
            {
                var o = new StringBuilder();
                Json.Write(o, Read(args[1], args[2]));
                Console.Out.Write(o.ToString());
                Console.Out.Write('\n');
                return 0;
            }
            if (args.Length == 3 && args[0] == "write")
            {
                Write(Sample(args[1]), args[2]);
                return 0;
            }
            if (args.Length == 4 && args[0] == "rewrite")
            {
                Write(Read(args[1], args[2]), args[3]);
                return 0;
            }
            Console.Error.WriteLine("usage: Spinshot.exe read KIND FILE | write KIND FILE | rewrite KIND IN OUT  (KIND: save, stat, level)");
            return 2;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("nrbf-check: " + e);
            return 1;
        }
    }
}
