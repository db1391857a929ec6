# The shell's tests: start-up helpers, worker and tasks, the main window's roads and commands,
# the tool panels, the navigation bar and the menus.
kestrel_add_test(ViewerShellTests
  SOURCES
    shell/KestrelViewerDeviceTabsTest.cpp
    shell/KestrelViewerMainWindowCommandsTest.cpp
    shell/KestrelViewerMainWindowExportTest.cpp
    shell/KestrelViewerMainWindowImportFormsTest.cpp
    shell/KestrelViewerMainWindowOptionsTest.cpp
    shell/KestrelViewerMainWindowRoadsTest.cpp
    shell/KestrelViewerHostileInputTest.cpp
    shell/KestrelViewerMainWindowTest.cpp
    shell/KestrelViewerMainWindowUserWorkTest.cpp
    shell/KestrelViewerMainWindowViewToolsTest.cpp
    shell/KestrelViewerProcessTest.cpp
    shell/KestrelViewerRevisionOpenTest.cpp
    shell/KvDisplayHoldTest.cpp
    shell/KvRevision2OrreryControllerTest.cpp
    shell/KvLmUIItemPanelTest.cpp
    shell/KvLmUIMenuToolbarTest.cpp
    shell/KvLmUINavigationHandlerTest.cpp
    shell/KvLmUISliderMenuTest.cpp
    shell/KvLmUIStartupHelpersTest.cpp
    shell/KvViewerSettingsTest.cpp
    shell/ShellTestEnvironment.cpp
    shell/ShellTestEnvironment.h
    shell/ThreadWorkerTest.cpp
    shell/KestrelViewerBigFrameTest.cpp
  LINK ViewerTestSupport ViewerShell PsfTestSupport Qt5::Test ${LM_ORRERY_XCB}
  LABELS viewer)
# The process test runs the program itself.
add_dependencies(ViewerShellTests KestrelViewer)
# The main road opens point clouds through their import module, which is always built.
add_dependencies(ViewerShellTests PointCloud2Orrery)
# Revisions are converted through the graphics device module.
add_dependencies(ViewerShellTests ExOrreryDevice)
# A stored splitter list is read back by kvpages too.
if(TARGET kvpages)
  add_dependencies(ViewerShellTests kvpages)
endif()
# A revision's names are checked against kvrev's conversion of it.
if(TARGET kvrev)
  add_dependencies(ViewerShellTests kvrev)
endif()
