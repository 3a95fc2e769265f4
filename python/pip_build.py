"""The wheel of vt-dynamics: the project's CMake build (VT_CMAKE_BUILD, an
existing build tree, or a new one in build/pip), installed into a staging
prefix, and from it the module, the host library and the plug-ins with
their class data copied into the package (vt/_vt*.so, vt/libvthost.so.N,
vt/plugins/). The module finds libvthost beside it ($ORIGIN) and the
plug-ins in vt/plugins before any others on VT_PATH's list."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(vt VERSION ([0-9.]+)", f.read()).group(1)


def run(*argv):
    print(" ".join(argv), flush=True)
    subprocess.run(argv, check=True)


class BuildWithCMake(build_py):
    def run(self):
        super().run()
        build = os.environ.get("VT_CMAKE_BUILD") or os.path.join(ROOT, "build", "pip")
        jobs = os.environ.get("VT_JOBS", "6")
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            run("cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVT_TESTS=OFF", "-DVT_PD=OFF",
                f"-DVT_PYTHON={sys.executable}")
        run("cmake", "--build", build, "-j", jobs, "--target", "vt_python")
        with tempfile.TemporaryDirectory() as staging:
            run("cmake", "--install", build, "--prefix", staging, "--strip")
            package = os.path.join(self.build_lib, "vt")
            modules = glob.glob(os.path.join(staging, "lib", "python*", "*-packages", "vt", "_vt*.so"))
            hosts = glob.glob(os.path.join(staging, "lib*", "libvthost.so.*.*"))
            plugins = os.path.join(staging, "lib", "vt", "plugins")
            if len(modules) != 1 or not hosts or not os.path.isdir(plugins):
                raise RuntimeError(f"the CMake install in {staging} lacks the module, libvthost or the plug-ins "
                                   "(is the module built? scripts/setup python)")
            shutil.copy(modules[0], package)
            # The library under its soname, as the module names it.
            soname = min((os.path.basename(h) for h in hosts), key=len)
            shutil.copy(os.path.realpath(os.path.join(os.path.dirname(hosts[0]), soname)),
                        os.path.join(package, soname))
            bundled = os.path.join(package, "plugins")
            shutil.rmtree(bundled, ignore_errors=True)
            shutil.copytree(plugins, bundled)


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True


def setup_vt():
    # setuptools' own files go under build/ too, beside CMake's.
    scratch = os.path.join(ROOT, "build", "pip-setuptools")
    os.makedirs(scratch, exist_ok=True)
    setup(version=version(), cmdclass={"build_py": BuildWithCMake}, distclass=BinaryDistribution,
          options={"build": {"build_base": scratch}, "egg_info": {"egg_base": scratch}})
