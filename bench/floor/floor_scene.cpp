#include "bench/floor/floor_scene.h"

#include <cstdio>
#include <memory>

namespace floor_bench {

namespace {

constexpr std::uint32_t kMagic = 0x464c5242;  // "BRLF"

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

class Writer {
  public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void Bytes(const void* p, std::size_t n) { ok_ = ok_ && std::fwrite(p, 1, n, f_) == n; }
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    template <typename T>
    void Vector(const std::vector<T>& v) {
        U32(static_cast<std::uint32_t>(v.size()));
        Bytes(v.data(), v.size() * sizeof(T));
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* f_;
    bool ok_ = true;
};

class Reader {
  public:
    explicit Reader(std::FILE* f) : f_(f) {}
    void Bytes(void* p, std::size_t n) { ok_ = ok_ && std::fread(p, 1, n, f_) == n; }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        Bytes(&v, sizeof v);
        return ok_ ? v : 0;
    }
    template <typename T>
    void Vector(std::vector<T>& v) {
        const std::uint32_t n = U32();
        if (!ok_ || n > (1u << 28)) {
            ok_ = false;
            return;
        }
        v.resize(n);
        Bytes(v.data(), n * sizeof(T));
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* f_;
    bool ok_ = true;
};

template <typename IO, typename Mesh>
void MeshFields(IO& io, Mesh& mesh) {
    io.Vector(mesh.vertices);
    io.Vector(mesh.indices);
    io.Vector(mesh.subsets);
    io.Bytes(mesh.boxMin, sizeof mesh.boxMin);
    io.Bytes(mesh.boxMax, sizeof mesh.boxMax);
}

}  // namespace

bool SaveScene(const std::string& path, const FloorAssets& assets, const FloorFrame& frame) {
    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    Writer w(file.get());
    w.U32(kMagic);
    MeshFields(w, assets.ammo);
    MeshFields(w, assets.bird);
    for (const FloorImage* image : {&assets.sky, &assets.atlas}) {
        w.U32(image->width);
        w.U32(image->height);
        w.Vector(image->rgba);
    }
    w.Bytes(frame.viewProjection, sizeof frame.viewProjection);
    w.Vector(frame.ammo);
    w.Bytes(frame.bird, sizeof frame.bird);
    w.Vector(frame.glyphs);
    return w.ok();
}

bool LoadScene(const std::string& path, FloorAssets& assets, FloorFrame& frame) {
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    Reader r(file.get());
    if (r.U32() != kMagic) return false;
    MeshFields(r, assets.ammo);
    MeshFields(r, assets.bird);
    for (FloorImage* image : {&assets.sky, &assets.atlas}) {
        image->width = r.U32();
        image->height = r.U32();
        r.Vector(image->rgba);
        if (image->rgba.size() != std::size_t{image->width} * image->height * 4) return false;
    }
    r.Bytes(frame.viewProjection, sizeof frame.viewProjection);
    r.Vector(frame.ammo);
    r.Bytes(frame.bird, sizeof frame.bird);
    r.Vector(frame.glyphs);
    return r.ok();
}

}  // namespace floor_bench
