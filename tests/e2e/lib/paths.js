// Where the suite finds the programs under test and keeps its artifacts.
//
//   KINFOLIO_BUILD_DIR   the CMake build folder (default: <repo>/build)
//
// The test executable is <build>/src/app/kinfolio-webdriver (the app with
// automation allowed); the product binary <build>/src/app/kinfolio is used
// where no WebDriver is needed.
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const buildDir = path.resolve(process.env.KINFOLIO_BUILD_DIR ?? path.join(repoRoot, "build"));
export const testBinary = path.join(buildDir, "src/app/kinfolio-webdriver");
export const productBinary = path.join(buildDir, "src/app/kinfolio");
export const artifactsDir = path.join(repoRoot, "test-artifacts");

// The application identifier, which names the data directory.
export const applicationId = "org.kinfolio.Mendora";
