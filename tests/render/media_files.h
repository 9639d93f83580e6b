// Small media files for the render tests, written into a scratch folder made the working directory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace media_fixture {

// Two quads' worth of faces, two materials, one per face.
inline const char kBirdX[] = R"(xof 0302txt 0032
Mesh {
 4;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 1.0;0.0;1.0;,
 0.0;0.0;1.0;;
 2;
 3;0,1,2;,
 3;0,2,3;;
 MeshMaterialList {
  2;
  2;
  0,
  1;;
  Material {
   1.0;0.0;0.0;1.0;;
   20.0;
   0.5;0.5;0.5;;
   0.1;0.2;0.3;;
  }
  Material {
   0.0;1.0;0.0;0.5;;
   7.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
 }
}
)";

inline const char kAmmoX[] = R"(xof 0302txt 0032
Mesh {
 3;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 0.0;0.0;1.0;;
 1;
 3;0,1,2;;
 MeshMaterialList {
  1;
  1;
  0;;
  Material {
   0.2;0.4;0.6;1.0;;
   30.0;
   1.0;1.0;1.0;;
   0.0;0.0;0.0;;
  }
 }
}
)";

// A 4 x 4 A8R8G8B8 DDS without mip levels.
inline std::string SkyDds() {
    std::uint32_t header[32] = {};
    std::memcpy(&header[0], "DDS ", 4);
    header[1] = 124;           // header size
    header[2] = 0x1007 | 0x8;  // caps, height, width, pixel format, pitch
    header[3] = 4;             // height
    header[4] = 4;             // width
    header[5] = 16;            // pitch
    header[19] = 32;           // pixel format size
    header[20] = 0x41;         // RGB with alpha
    header[22] = 32;           // bits
    header[23] = 0x00FF0000;
    header[24] = 0x0000FF00;
    header[25] = 0x000000FF;
    header[26] = 0xFF000000;
    header[27] = 0x1000;  // texture
    std::string bytes(reinterpret_cast<const char*>(header), sizeof(header));
    bytes.append(4 * 4 * 4, '\x7F');
    return bytes;
}

inline void Write(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Makes a fresh folder the working directory for its lifetime; removes the media files after.
class ScratchDir {
  public:
    ScratchDir() {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd))) oldDir_ = cwd;
        char dir[] = "/tmp/veerbird-render-XXXXXX";
        if (mkdtemp(dir)) {
            dir_ = dir;
            entered_ = chdir(dir) == 0;
        }
    }
    ~ScratchDir() {
        for (const char* name : {"Bird.X", "Ammo.X", "Skies.dds"}) std::remove(name);
        if (entered_ && chdir(oldDir_.c_str()) == 0) std::remove(dir_.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    bool Entered() const { return entered_; }

    void WriteAll() {
        Write("Bird.X", kBirdX);
        Write("Ammo.X", kAmmoX);
        Write("Skies.dds", SkyDds());
    }

  private:
    std::string oldDir_, dir_;
    bool entered_ = false;
};

}  // namespace media_fixture
