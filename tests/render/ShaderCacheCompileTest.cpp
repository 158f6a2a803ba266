// A real "UberPS" permutation compiled by the shader compiler as a child process on a worker,
// then created and bound on the headless device.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "TorvaRendererTestFixture.h"
#include "foundation/CWorkQueue.h"
#include "foundation/FileSystem.h"
#include "foundation/math/Matrix4.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "platform/GpuGlFixture.h"
#include "platform/GpuShaderBlob.h"
#include "platform/HeadlessGpu.h"
#include "platform/ScopedEnv.h"
#include "render/BuiltInShaders.h"
#include "render/RenderContext.h"
#include "render/RenderTarget.h"
#include "render/ShaderCache.h"
#include "render/ShaderConstants.h"

namespace {

const std::filesystem::path kShaderSources =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Libs/Torva/Shaders/Source/DX11";

// The compiler is built next to the tests: <build>/tools/shaderbuild/torva_shaderbuild.
std::filesystem::path CompilerPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().parent_path() / "tools/shaderbuild/torva_shaderbuild";
}

class ShaderCacheCompileThreaded : public HeadlessRendererTest {
protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(folder_.Path() + "/");
    MakeRenderer();
  }
  void TearDown() override {
    GetFileSystem().SetDataRoot(previousRoot_);
    HeadlessRendererTest::TearDown();
  }

  // Requests the permutation until it is bound; the compile itself is waited for on the job.
  bool RequestUntilBound(ShaderCache& cache, std::uint64_t key) {
    RenderContext& context = *renderer_->GetContext();
    EXPECT_FALSE(cache.GetPixelShader("UberPS", context));
    ShaderVariant& variant = cache.shaders.at("UberPS")->variants.at(key);
    EXPECT_EQ(variant.state, ShaderVariant::kStateCompiling);
    if (variant.job == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!variant.job->IsDone() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(variant.job->exitCode, 0) << variant.job->output;
    for (int request = 0; request < 3; ++request) {
      if (cache.GetPixelShader("UberPS", context)) return true;
    }
    return false;
  }

  FileTestFolder folder_;
  std::string previousRoot_;
};

TEST_F(ShaderCacheCompileThreaded, CompilesAnUberPermutationThatTheDeviceBinds) {
  const std::filesystem::path compiler = CompilerPath();
  if (compiler.empty() || !std::filesystem::exists(compiler)) GTEST_SKIP() << "no torva_shaderbuild at " << compiler;

  CWorkQueue queue;
  ASSERT_TRUE(queue.CreateWorkers(1));
  ShaderCache cache;
  cache.compileEnabled = true;
  cache.compilerPath = compiler.string();
  cache.sourceFolder = kShaderSources.string();
  cache.submitJob = [&queue](shader::CompileWorkThread& job) { queue.Submit(&job); };

  // Alpha test with a diffuse map, one point light.
  RenderContext& context = *renderer_->GetContext();
  context.features[0] = 1;
  context.SetRenderState(RenderContext::kStateAlphaTestEnable, 1);
  cache.chosenLights.objectLights[0] = 1;
  const std::uint64_t alphaKey = BuildPixelShaderKey(context, cache.chosenLights);
  ASSERT_EQ(alphaKey, std::uint64_t{1} << 45 | std::uint64_t{1} << 32 | 1);
  ASSERT_TRUE(RequestUntilBound(cache, alphaKey));
  const ShaderVariant& alpha = cache.shaders.at("UberPS")->variants.at(alphaKey);
  EXPECT_EQ(platform::AsHeadless(renderer_->GetDevice())->GetBoundState().pixelShader, alpha.pixelShader.get());

  // The permutation file holds a pixel blob; the key's defines reach the compiler.
  platform::GpuShaderBlob blob;
  ASSERT_TRUE(platform::ReadGpuShaderBlob(alpha.bytecode.data(), alpha.bytecode.size(), blob));
  EXPECT_EQ(blob.stage, platform::GpuShaderStage::Pixel);
  EXPECT_EQ(blob.entryPoint, "UberPS");
  EXPECT_NE(blob.glsl.find("discard"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "shaders/Win32/Release/UberPS_0000200100000001.cso"));

  context.SetRenderState(RenderContext::kStateAlphaTestEnable, 0);
  const std::uint64_t plainKey = BuildPixelShaderKey(context, cache.chosenLights);
  ASSERT_TRUE(RequestUntilBound(cache, plainKey));
  platform::GpuShaderBlob plain;
  const ShaderVariant& plainVariant = cache.shaders.at("UberPS")->variants.at(plainKey);
  ASSERT_TRUE(platform::ReadGpuShaderBlob(plainVariant.bytecode.data(), plainVariant.bytecode.size(), plain));
  EXPECT_EQ(plain.glsl.find("discard"), std::string::npos);
}

ShaderCache* gGlCache = nullptr;
bool GlUberHook(RenderContext& context, int) { return gGlCache->GetPixelShader("UberPS", context); }

// The permutation drawn on the GL device: a Phong quad whose light only the permutation sees.
class ShaderCacheGl : public ::testing::Test {
protected:
  static constexpr int kSize = 4;

  void SetUp() override {
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(folder_.Path() + "/");
  }
  void TearDown() override {
    if (renderer_ != nullptr && renderer_->GetContext() != nullptr) {
      renderer_->GetContext()->SetUberShaderHook(nullptr);
      renderer_->GetContext()->SetRenderTarget(nullptr, true, false);
    }
    cache_.reset();
    target_.reset();
    buffer_.reset();
    renderer_.reset();
    gGlCache = nullptr;
    GetFileSystem().SetDataRoot(previousRoot_);
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  void SetFloats(int buffer, int reg, std::array<float, 4> values) {
    Context().SetShaderConstants(buffer, reg, values.data(), 1);
  }
  void SetInts(int buffer, int reg, std::array<int, 4> values) {
    float raw[4];
    std::memcpy(raw, values.data(), sizeof(raw));
    Context().SetShaderConstants(buffer, reg, raw, 1);
  }
  RenderContext& Context() { return *renderer_->GetContext(); }

  // Identity transforms, ambient blue, a red point light a unit in front of the quad's centre
  // in gLight[0] that the fixed shader ignores (gLightType none).
  void BeginScene() {
    renderer_->BeginFrame(true);
    Context().SetRenderTarget(target_.get(), true, false);
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
    Context().SetCullMode(1);
    const Matrix4 identity;
    Context().SetShaderConstants(kVSConst, 0, &identity.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);
    SetFloats(kVSConst, FindShaderConstantRegister(kVSConst, "gConstColor"), {1, 1, 1, 1});
    SetFloats(kPSConst, 0, {0, 0, -0.5f, 100});  // gLight[0]: position, squared range
    SetFloats(kPSConst, 1, {1, 0, 0, 1});        // colour, intensity 1: 1/d2
    SetFloats(kPSConst, 2, {0, 0, 1, 1});
    SetFloats(kPSConst, 3, {-1, -1, 1, 0});
    SetFloats(kPSConst, FindShaderConstantRegister(kPSConst, "gAmbientColor"), {0, 0, 0.5f, 1});
    SetInts(kPSConst, FindShaderConstantRegister(kPSConst, "gLightType"), {-1, -1, -1, -1});
    SetInts(kPSConst, FindShaderConstantRegister(kPSConst, "gShadowTypes"), {-1, -1, -1, -1});
    SetFloats(kPSConst, FindShaderConstantRegister(kPSConst, "gFogParams"), {0, 0, 100, 200});
  }

  // The whole target as 56-byte white Phong vertices facing -z at depth 0.5.
  void DrawQuad() {
    if (!buffer_) {
      std::vector<std::uint8_t> bytes;
      auto put = [&bytes](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
      };
      const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
      for (const auto& c : corners) {
        for (float f : {c[0], c[1], 0.5f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f}) put(f);
        bytes.insert(bytes.end(), {255, 255, 255, 255});
        for (float f : {0.0f, 0.0f, 0.0f, 0.0f}) put(f);
      }
      platform::GpuBufferDesc desc;
      desc.byteWidth = static_cast<std::uint32_t>(bytes.size());
      desc.usage = platform::GpuUsage::Immutable;
      desc.bindFlags = platform::GpuBind::VertexBuffer;
      platform::GpuSubresourceData initial{bytes.data(), 0, 0};
      buffer_ = renderer_->GetDevice()->CreateBuffer(desc, &initial);
      ASSERT_NE(buffer_, nullptr);
    }
    Context().Clear(0, true, false, false);
    Context().SelectTechnique(kTechniquePhong);
    Context().SelectPixelShader(kPixelShaderPhong);
    Context().SetVertexBuffer(buffer_.get(), 56);
    Context().FlushState(platform::GpuTopology::TriangleList);
    renderer_->GetDeviceContext()->Draw(6, 0);
  }

  // Red and blue of the pixel at (1, 1), 0..255.
  std::array<int, 2> ReadRedBlue() {
    platform::GpuTexture2DDesc desc = target_->GetColorTexture()->GetDesc();
    desc.usage = platform::GpuUsage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = platform::GpuCpuAccess::Read;
    desc.miscFlags = 0;
    auto staging = renderer_->GetDevice()->CreateTexture2D(desc, nullptr);
    if (!staging) return {-1, -1};
    platform::GpuDeviceContext* context = renderer_->GetDeviceContext();
    context->CopyResource(staging.get(), target_->GetColorTexture());
    platform::GpuMappedSubresource mapped;
    if (context->Map(staging.get(), 0, platform::GpuMap::Read, 0, mapped) != platform::GpuResult::Ok) return {-1, -1};
    const std::uint8_t* p = static_cast<const std::uint8_t*>(mapped.data) + mapped.rowPitch + 4;
    const std::array<int, 2> result{p[0], p[2]};
    context->Unmap(staging.get(), 0);
    return result;
  }

  FileTestFolder folder_;
  FileTestFolder mesaCache_;
  ScopedEnv videoDriver_{"SDL_VIDEODRIVER", "offscreen"};
  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv mesaCacheDir_{"MESA_SHADER_CACHE_DIR", mesaCache_.Path().c_str()};
  std::string previousRoot_;
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<platform::GpuBuffer> buffer_;
  std::unique_ptr<ShaderCache> cache_;
};

TEST_F(ShaderCacheGl, ACompiledPermutationDrawsWhereTheFixedShaderDrewBefore) {
  const std::filesystem::path compiler = CompilerPath();
  if (compiler.empty() || !std::filesystem::exists(compiler)) GTEST_SKIP() << "no torva_shaderbuild at " << compiler;
  SetDisplayModeRequest(kDisplayModeWindowed, 2, 0, 0, 64, 64);
  renderer_ = std::make_unique<TorvaRenderer>();
  if (!renderer_->IsCreated()) GTEST_SKIP() << "no OpenGL 4.5 device: " << renderer_->GetCreationError();
  target_ = std::make_unique<RenderTarget>(renderer_->GetDevice(), renderer_->GetDeviceContext(), kSize, kSize,
                                           platform::GpuFormat::R8G8B8A8_Unorm, RenderTarget::kColor);
  ASSERT_NE(target_->GetColorTargetView(), nullptr);

  cache_ = std::make_unique<ShaderCache>();
  cache_->compileEnabled = true;
  cache_->compilerPath = compiler.string();
  cache_->sourceFolder = kShaderSources.string();
  // The compile runs at once on this thread; the GL test takes no worker.
  cache_->submitJob = [](shader::CompileWorkThread& job) {
    job.Reset();
    job.Run();
    job.done.store(true, std::memory_order_release);
  };
  cache_->chosenLights.objectLights[0] = 1;  // a point light in slot 0
  gGlCache = cache_.get();
  Context().SetUberShaderHook(&GlUberHook);
  Context().uberShaders = true;

  // Compile, load, create: the fixed shader draws meanwhile and sees only the ambient blue.
  int fallbackDraws = 0;
  for (; fallbackDraws < 4; ++fallbackDraws) {
    BeginScene();
    DrawQuad();
    const ShaderVariant& variant = cache_->shaders.at("UberPS")->variants.begin()->second;
    if (variant.state == ShaderVariant::kStateReady || variant.state == ShaderVariant::kStateFailed) break;
    const std::array<int, 2> fixed = ReadRedBlue();
    EXPECT_EQ(fixed[0], 0);
    EXPECT_NEAR(fixed[1], 128, 1);
  }
  const ShaderVariant& variant = cache_->shaders.at("UberPS")->variants.begin()->second;
  ASSERT_EQ(variant.state, ShaderVariant::kStateReady) << (variant.job ? variant.job->output : "");
  EXPECT_EQ(variant.keyText, "0000000000000001");

  // Ready: the permutation lights the quad red from the light it was compiled for.
  BeginScene();
  DrawQuad();
  EXPECT_EQ(platform::AsHeadless(renderer_->GetDevice()), nullptr);
  const std::array<int, 2> uber = ReadRedBlue();
  EXPECT_GT(uber[0], 200);
  EXPECT_NEAR(uber[1], 128, 1);
}

}  // namespace
