// The settings files and parameter objects of KvLmUISettingsFileTest's script, as the viewer
// wrote them before its import forms and settings records were driven by tables. Each text has
// titled parts: a parameter object's options in the order first set ("name=value xN", N the
// times set), the settings file as it stands at that moment, and the prompts shown.
#pragma once

// STL
inline const char* const kStlExpected = R"file([[built on an empty store]]
[[after the first OK]]
DefaultColor=3153936 x1 FixNormals=0 x1 UnifyDuplicatedVertices=0 x1 CalcNormalsAtVertices=1 x1
[[settings file]]
[settings]
import_params\stl\default_color=3153936
import_params\stl\flag=12
[[a second form built]]
FixNormals=0 x1 UnifyDuplicatedVertices=0 x1 CalcNormalsAtVertices=1 x1 DefaultColor=3153936 x1
[[after its OK]]
FixNormals=1 x2 UnifyDuplicatedVertices=1 x2 CalcNormalsAtVertices=0 x2 DefaultColor=591621 x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Stl=221
general\propertiestype=1
general\selectability\Stl=Default
general\zoomstep=2
import_params\stl\default_color=591621
import_params\stl\flag=3
[[after Reset]]
FixNormals=1 x2 UnifyDuplicatedVertices=1 x2 CalcNormalsAtVertices=0 x2 DefaultColor=12566463 x3
[[warnings]]
Entities selectability
)file";

// OBJ
inline const char* const kObjExpected = R"file([[built on an empty store]]
[[after the first OK]]
CalculateNormals=1 x1 BrepFlipUVCoordinates=1 x1 ImportBrepAsBrep=1 x1 DefaultColor=3153936 x1
[[settings file]]
[settings]
import_params\obj\default_color=3153936
import_params\obj\flag=15
[[a second form built]]
DefaultColor=3153936 x1 BrepFlipUVCoordinates=1 x1 ImportBrepAsBrep=1 x1 CalculateNormals=1 x1
[[after its OK]]
DefaultColor=591621 x2 BrepFlipUVCoordinates=0 x2 ImportBrepAsBrep=0 x2 CalculateNormals=0 x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Obj=221
general\propertiestype=1
general\selectability\Obj=Default
general\zoomstep=2
import_params\obj\default_color=591621
import_params\obj\flag=0
[[after Reset]]
DefaultColor=12566463 x3 BrepFlipUVCoordinates=0 x2 ImportBrepAsBrep=0 x2 CalculateNormals=0 x2
[[warnings]]
Entities selectability
)file";

// DWG
inline const char* const kDwgExpected = R"file([[built on an empty store]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after the first OK]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 Background=3153936 x1 CountOfThreads=98 x1 FacetRes=0.75 x1 ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 Multithreading=1 x1 ImportBrepAsBrep=1 x1 ConvertIndexedToRGB=1 x1 DCRect=[0,200,300,0] x1
[[settings file]]
[settings]
import_params\dwg\bg_color=3153936
import_params\dwg\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\xc8\0\0\x1,\0\0\0\0)"
import_params\dwg\facetres=0.75
import_params\dwg\flag=470
import_params\dwg\threads=98
performanceflag\Dwg=6422570
performancefps=15
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 Multithreading=1 x1 ImportBrepAsBrep=1 x1 ConvertIndexedToRGB=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 CountOfThreads=98 x1 FacetRes=0.75 x1 Background=3153936 x1 DCRect=[0,200,300,0] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 Multithreading=0 x2 ImportBrepAsBrep=0 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 CountOfThreads=98 x1 FacetRes=2.5 x2 Background=591621 x2 DCRect=[0,207,307,0] x2 UseAdvancedTess=1 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Dwg=221
general\propertiestype=1
general\selectability\Dwg=Default
general\zoomstep=2
import_params\dwg\bg_color=591621
import_params\dwg\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\xcf\0\0\x1\x33\0\0\0\0)
import_params\dwg\facetres=2.5
import_params\dwg\flag=297
import_params\dwg\threads=98
performanceflag\Dwg=6422561
performancefps=15
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 Multithreading=0 x2 ImportBrepAsBrep=0 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 CountOfThreads=4 x2 FacetRes=1 x3 Background=0 x3 DCRect=[0,207,307,0] x2 UseAdvancedTess=0 x2
[[warnings]]
Entities selectability
)file";

// DWG hub
inline const char* const kDwgHubExpected = R"file([[built on an empty store]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1
[[after the first OK]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1 Background=3153936 x1 CountOfThreads=98 x1 FacetRes=0.75 x1 ObjectNaming=0 x1 ClearEmptyObjects=0 x1 Multithreading=1 x1 ImportBrepAsBrep=1 x1 ConvertIndexedToRGB=1 x1 NeedCollectPropertiesInMHB=1 x1 DCRect=[0,200,300,0] x1
[[settings file]]
[settings]
import_params\dwg\bg_color=3153936
import_params\dwg\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\xc8\0\0\x1,\0\0\0\0)"
import_params\dwg\facetres=0.75
import_params\dwg\flag=1494
import_params\dwg\threads=98
performanceflag\Dwg=6422570
performancefps=15
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 Multithreading=1 x1 ImportBrepAsBrep=1 x1 ConvertIndexedToRGB=1 x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1 CountOfThreads=98 x1 FacetRes=0.75 x1 Background=3153936 x1 DCRect=[0,200,300,0] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=1 x1 ClearEmptyObjects=1 x2 Multithreading=0 x2 ImportBrepAsBrep=0 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=0 x2 CountOfThreads=98 x1 FacetRes=2.5 x2 Background=591621 x2 DCRect=[0,207,307,0] x2 UseAdvancedTess=1 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Dwg=221
general\propertiestype=1
general\selectability\Dwg=Default
general\zoomstep=2
import_params\dwg\bg_color=591621
import_params\dwg\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\xcf\0\0\x1\x33\0\0\0\0)
import_params\dwg\facetres=2.5
import_params\dwg\flag=299
import_params\dwg\threads=98
performanceflag\Dwg=6422561
performancefps=15
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=1 x2 ClearEmptyObjects=1 x2 Multithreading=0 x2 ImportBrepAsBrep=0 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 CountOfThreads=4 x2 FacetRes=1 x3 Background=0 x3 DCRect=[0,207,307,0] x2 UseAdvancedTess=0 x2
[[warnings]]
MHB cache properties
Entities selectability
)file";

// DWF
inline const char* const kDwfExpected = R"file([[built on an empty store]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after the first OK]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 Background=3153936 x1 ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 ConvertIndexedToRGB=1 x1 DCRect=[0,100,200,0] x1
[[settings file]]
[settings]
import_params\dwf\bg_color=3153936
import_params\dwf\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\x64\0\0\0\xc8\0\0\0\0)
import_params\dwf\flag=102
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 ConvertIndexedToRGB=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 Background=3153936 x1 DCRect=[0,100,200,0] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 Background=591621 x2 DCRect=[0,107,207,0] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Dwf=221
general\propertiestype=1
general\selectability\Dwf=Default
general\zoomstep=2
import_params\dwf\bg_color=591621
import_params\dwf\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0k\0\0\0\xcf\0\0\0\0)
import_params\dwf\flag=73
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 ConvertIndexedToRGB=0 x2 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 Background=0 x3 DCRect=[0,107,207,0] x2
[[warnings]]
Entities selectability
)file";

// DGN
inline const char* const kDgnExpected = R"file([[built on an empty store]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[100,200,400,300] x2 ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 UseIsolinesFor3DObjects=1 x1
[[settings file]]
[settings]
import_params\dgn\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
import_params\dgn\flag=22
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 UseIsolinesFor3DObjects=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 UseIsolinesFor3DObjects=0 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Dgn=221
general\propertiestype=1
general\selectability\Dgn=Default
general\zoomstep=2
import_params\dgn\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
import_params\dgn\flag=9
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 UseIsolinesFor3DObjects=0 x2 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 DCRect=[107,207,407,307] x3
[[warnings]]
Entities selectability
)file";

// DGN hub
inline const char* const kDgnHubExpected = R"file([[built on an empty store]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1 DCRect=[100,200,400,300] x2 ObjectNaming=0 x1 ClearEmptyObjects=0 x1 UseIsolinesFor3DObjects=1 x1 NeedCollectPropertiesInMHB=1 x1
[[settings file]]
[settings]
import_params\dgn\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
import_params\dgn\flag=54
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 UseIsolinesFor3DObjects=1 x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=1 x1 ClearEmptyObjects=1 x2 UseIsolinesFor3DObjects=0 x2 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=0 x2 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Dgn=221
general\propertiestype=1
general\selectability\Dgn=Default
general\zoomstep=2
import_params\dgn\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
import_params\dgn\flag=11
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=1 x2 ClearEmptyObjects=1 x2 UseIsolinesFor3DObjects=0 x2 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 DCRect=[107,207,407,307] x3
[[warnings]]
MHB cache properties
Entities selectability
)file";

// BIM
inline const char* const kBimExpected = R"file([[built on an empty store]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[100,200,400,300] x2 Background=3153936 x1 ObjectNaming=0 x1 StoreSourceObjects=1 x1 ThinLines=1 x1 ClearEmptyObjects=0 x1 IgnoreEdgesColors=1 x1 UseSilhouettes=1 x1 UseMTforViewsImport=1 x1 ViewsImportThreads=98 x1
[[settings file]]
[settings]
import_params\bim\bg_color=3153936
import_params\bim\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
import_params\bim\flag=206
import_params\bim\threads=98
import_params\bim\usemtforviewsimport=true
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ThinLines=1 x1 ClearEmptyObjects=0 x1 IgnoreEdgesColors=1 x1 UseSilhouettes=1 x1 UseMTforViewsImport=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 ViewsImportThreads=98 x1 Background=3153936 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ThinLines=0 x2 ClearEmptyObjects=1 x2 IgnoreEdgesColors=0 x2 UseSilhouettes=0 x2 UseMTforViewsImport=0 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 ViewsImportThreads=98 x1 Background=591621 x2 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Bim=221
general\propertiestype=1
general\selectability\Bim=Default
general\zoomstep=2
import_params\bim\bg_color=591621
import_params\bim\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
import_params\bim\flag=17
import_params\bim\threads=98
import_params\bim\usemtforviewsimport=false
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ThinLines=0 x2 ClearEmptyObjects=1 x2 IgnoreEdgesColors=0 x2 UseSilhouettes=0 x2 UseMTforViewsImport=0 x2 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 ViewsImportThreads=4 x2 Background=0 x3 DCRect=[107,207,407,307] x3
[[warnings]]
Entities selectability
)file";

// BIM hub
inline const char* const kBimHubExpected = R"file([[built on an empty store]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
StoreSourceObjects=1 x1 NeedMHBTree=1 x1 DCRect=[100,200,400,300] x2 Background=3153936 x1 ObjectNaming=0 x1 ThinLines=1 x1 ClearEmptyObjects=0 x1 IgnoreEdgesColors=1 x1 UseSilhouettes=1 x1 UseMTforViewsImport=1 x1 ViewsImportThreads=98 x1 NeedCollectPropertiesInMHB=1 x1
[[settings file]]
[settings]
import_params\bim\bg_color=3153936
import_params\bim\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
import_params\bim\flag=238
import_params\bim\threads=98
import_params\bim\usemtforviewsimport=true
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ThinLines=1 x1 ClearEmptyObjects=0 x1 IgnoreEdgesColors=1 x1 UseSilhouettes=1 x1 UseMTforViewsImport=1 x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1 ViewsImportThreads=98 x1 Background=3153936 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=1 x1 ThinLines=0 x2 ClearEmptyObjects=1 x2 IgnoreEdgesColors=0 x2 UseSilhouettes=0 x2 UseMTforViewsImport=0 x2 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=0 x2 ViewsImportThreads=98 x1 Background=591621 x2 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Bim=221
general\propertiestype=1
general\selectability\Bim=Default
general\zoomstep=2
import_params\bim\bg_color=591621
import_params\bim\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
import_params\bim\flag=19
import_params\bim\threads=98
import_params\bim\usemtforviewsimport=false
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=1 x2 ThinLines=0 x2 ClearEmptyObjects=1 x2 IgnoreEdgesColors=0 x2 UseSilhouettes=0 x2 UseMTforViewsImport=0 x2 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 ViewsImportThreads=4 x2 Background=0 x3 DCRect=[107,207,407,307] x3
[[warnings]]
MHB cache properties
Entities selectability
)file";

// NWD
inline const char* const kNwdExpected = R"file([[built on an empty store]]
FilePath="/m/a.nwd" x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after the first OK]]
FilePath="/m/a.nwd" x1 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 Background=3153952 x1 DefaultColor=3153936 x1 StoreSourceObjects=1 x1 ImportCuttingPlanes=1 x1 DCRect=[0,100,200,0] x1
[[settings file]]
[settings]
import_params\nw\bg_color=3153952
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\x64\0\0\0\xc8\0\0\0\0)
import_params\nw\default_nw_color=3153936
import_params\nw\dontshow=true
import_params\nw\flag=60
[[a second form built]]
FilePath="/m/a.nwd" x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 StoreSourceObjects=1 x1 ImportCuttingPlanes=1 x1 Background=3153952 x1 DefaultColor=3153936 x1 DCRect=[0,100,200,0] x1
[[after its OK]]
FilePath="/m/a.nwd" x1 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 StoreSourceObjects=0 x2 ImportCuttingPlanes=0 x2 Background=593413 x2 DefaultColor=591621 x2 DCRect=[0,107,207,0] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Nw=221
general\propertiestype=1
general\selectability\Nw=Default
general\zoomstep=2
import_params\nw\bg_color=593413
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0k\0\0\0\xcf\0\0\0\0)
import_params\nw\default_nw_color=591621
import_params\nw\dontshow=false
import_params\nw\flag=16
[[after Reset]]
FilePath="/m/a.nwd" x1 NeedMHBTree=0 x3 NeedCollectPropertiesInMHB=0 x3 StoreSourceObjects=0 x2 ImportCuttingPlanes=0 x2 Background=0 x3 DefaultColor=12566463 x3 DCRect=[0,107,207,0] x2
[[warnings]]
Entities selectability
)file";

// NWD hub
inline const char* const kNwdHubExpected = R"file([[built on an empty store]]
FilePath="/m/a.nwd" x1 NeedMHBTree=1 x1 StoreSourceObjects=1 x1
[[after the first OK]]
FilePath="/m/a.nwd" x1 NeedMHBTree=1 x2 StoreSourceObjects=1 x2 Background=3153952 x1 DefaultColor=3153936 x1 NeedCollectPropertiesInMHB=1 x1 ImportCuttingPlanes=1 x1 DCRect=[0,100,200,0] x1
[[settings file]]
[settings]
import_params\nw\bg_color=3153952
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\x64\0\0\0\xc8\0\0\0\0)
import_params\nw\default_nw_color=3153936
import_params\nw\dontshow=true
import_params\nw\flag=61
[[a second form built]]
FilePath="/m/a.nwd" x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1 StoreSourceObjects=1 x1 ImportCuttingPlanes=1 x1 Background=3153952 x1 DefaultColor=3153936 x1 DCRect=[0,100,200,0] x1
[[after its OK]]
FilePath="/m/a.nwd" x1 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 StoreSourceObjects=1 x2 ImportCuttingPlanes=0 x2 Background=593413 x2 DefaultColor=591621 x2 DCRect=[0,107,207,0] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Nw=221
general\propertiestype=1
general\selectability\Nw=Default
general\zoomstep=2
import_params\nw\bg_color=593413
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0k\0\0\0\xcf\0\0\0\0)
import_params\nw\default_nw_color=591621
import_params\nw\dontshow=false
import_params\nw\flag=20
[[after Reset]]
FilePath="/m/a.nwd" x1 NeedMHBTree=1 x3 NeedCollectPropertiesInMHB=0 x2 StoreSourceObjects=1 x3 ImportCuttingPlanes=0 x2 Background=0 x3 DefaultColor=12566463 x3 DCRect=[0,107,207,0] x2
[[warnings]]
MHB cache properties
Entities selectability
)file";

// NWF
inline const char* const kNwfExpected = R"file([[built on an empty store]]
FilePath="/m/a.nwf" x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after the first OK]]
FilePath="/m/a.nwf" x1 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 Background=3153952 x1 DefaultColor=3153936 x1 StoreSourceObjects=1 x1 ReplaceByNwc=1 x1 ImportCuttingPlanes=1 x1 DCRect=[0,100,200,0] x1
[[settings file]]
[settings]
import_params\nw\bg_color=3153952
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0\x64\0\0\0\xc8\0\0\0\0)
import_params\nw\default_nw_color=3153936
import_params\nw\dontshow=true
import_params\nw\flag=62
[[a second form built]]
FilePath="/m/a.nwf" x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 StoreSourceObjects=1 x1 ReplaceByNwc=1 x1 ImportCuttingPlanes=1 x1 Background=3153952 x1 DefaultColor=3153936 x1 DCRect=[0,100,200,0] x1
[[after its OK]]
FilePath="/m/a.nwf" x1 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 StoreSourceObjects=0 x2 ReplaceByNwc=0 x2 ImportCuttingPlanes=0 x2 Background=593413 x2 DefaultColor=591621 x2 DCRect=[0,107,207,0] x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Nw=221
general\propertiestype=1
general\selectability\Nw=Default
general\zoomstep=2
import_params\nw\bg_color=593413
import_params\nw\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\0\0\0\0k\0\0\0\xcf\0\0\0\0)
import_params\nw\default_nw_color=591621
import_params\nw\dontshow=false
import_params\nw\flag=16
[[after Reset]]
FilePath="/m/a.nwf" x1 NeedMHBTree=0 x3 NeedCollectPropertiesInMHB=0 x3 StoreSourceObjects=0 x2 ReplaceByNwc=0 x2 ImportCuttingPlanes=0 x2 Background=0 x3 DefaultColor=12566463 x3 DCRect=[0,107,207,0] x2
[[warnings]]
Entities selectability
)file";

// IFC
inline const char* const kIfcExpected = R"file([[built on an empty store]]
ModelerType=0 x1 EnableBGColor=0 x1 EnableMultithreading=0 x1 IsLogOn=0 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after the first OK]]
ModelerType=1 x3 EnableBGColor=1 x2 EnableMultithreading=1 x2 IsLogOn=1 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 ThreadsCount=6 x1 DefaultColor=3153936 x1 BGColor=3153952 x1
[[settings file]]
[settings]
import_params\ifc\bgcolor=3153952
import_params\ifc\default_color=3153936
import_params\ifc\is_log_on=true
import_params\ifc\modeler_type=1
import_params\ifc\threadscount=6
import_params\ifc\usecustombg=true
import_params\ifc\usemultithreading=true
[[a second form built]]
DefaultColor=3153936 x1 ModelerType=1 x1 BGColor=3153952 x1 EnableBGColor=1 x1 EnableMultithreading=1 x1 IsLogOn=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1
[[after its OK]]
DefaultColor=591621 x2 ModelerType=1 x4 BGColor=3153952 x1 EnableBGColor=0 x2 EnableMultithreading=0 x2 IsLogOn=0 x2 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 ThreadsCount=6 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\IFC=221
general\propertiestype=1
general\selectability\IFC=Default
general\zoomstep=2
import_params\ifc\bgcolor=3153952
import_params\ifc\default_color=591621
import_params\ifc\is_log_on=false
import_params\ifc\modeler_type=1
import_params\ifc\threadscount=6
import_params\ifc\usecustombg=false
import_params\ifc\usemultithreading=false
[[after Reset]]
DefaultColor=591621 x2 ModelerType=1 x5 BGColor=3153952 x1 EnableBGColor=0 x3 EnableMultithreading=0 x3 IsLogOn=0 x3 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 ThreadsCount=6 x1
[[warnings]]
Entities selectability
)file";

// IFC hub
inline const char* const kIfcHubExpected = R"file([[built on an empty store]]
ModelerType=0 x1 EnableBGColor=0 x1 EnableMultithreading=0 x1 IsLogOn=0 x1 NeedMHBTree=1 x1
[[after the first OK]]
ModelerType=1 x3 EnableBGColor=1 x2 EnableMultithreading=1 x2 IsLogOn=1 x2 NeedMHBTree=1 x1 ThreadsCount=6 x1 DefaultColor=3153936 x1 NeedCollectPropertiesInMHB=1 x1 BGColor=3153952 x1
[[settings file]]
[settings]
import_params\ifc\bgcolor=3153952
import_params\ifc\default_color=3153936
import_params\ifc\is_log_on=true
import_params\ifc\modeler_type=1
import_params\ifc\need_collect_mhb_prop=true
import_params\ifc\threadscount=6
import_params\ifc\usecustombg=true
import_params\ifc\usemultithreading=true
[[a second form built]]
DefaultColor=3153936 x1 ModelerType=1 x1 BGColor=3153952 x1 EnableBGColor=1 x1 EnableMultithreading=1 x1 IsLogOn=1 x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1
[[after its OK]]
DefaultColor=591621 x2 ModelerType=1 x4 BGColor=3153952 x1 EnableBGColor=0 x2 EnableMultithreading=0 x2 IsLogOn=0 x2 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=0 x2 ThreadsCount=6 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\IFC=221
general\propertiestype=1
general\selectability\IFC=Default
general\zoomstep=2
import_params\ifc\bgcolor=3153952
import_params\ifc\default_color=591621
import_params\ifc\is_log_on=false
import_params\ifc\modeler_type=1
import_params\ifc\need_collect_mhb_prop=false
import_params\ifc\threadscount=6
import_params\ifc\usecustombg=false
import_params\ifc\usemultithreading=false
[[after Reset]]
DefaultColor=591621 x2 ModelerType=1 x5 BGColor=3153952 x1 EnableBGColor=0 x3 EnableMultithreading=0 x3 IsLogOn=0 x3 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 ThreadsCount=6 x1
[[warnings]]
MHB cache properties
Entities selectability
)file";

// PRC
inline const char* const kPrcExpected = R"file([[built on an empty store]]
DCRect=[0,0,0,0] x1
[[after the first OK]]
DCRect=[100,200,400,300] x2 BrepFacetRes=0.75 x1 ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 RearrangeObjects=1 x1 ImportBrepAsBrep=1 x1
[[settings file]]
[settings]
import_params\prc\brepfacetres=0.75
import_params\prc\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
import_params\prc\flag=54
[[a second form built]]
ObjectNaming=0 x1 StoreSourceObjects=1 x1 ClearEmptyObjects=0 x1 RearrangeObjects=1 x1 ImportBrepAsBrep=1 x1 BrepFacetRes=0.75 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 RearrangeObjects=0 x2 ImportBrepAsBrep=0 x2 BrepFacetRes=0.75 x1 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
import_params\prc\brepfacetres=0.75
import_params\prc\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
import_params\prc\flag=9
[[after Reset]]
ObjectNaming=1 x2 StoreSourceObjects=0 x2 ClearEmptyObjects=1 x2 RearrangeObjects=0 x2 ImportBrepAsBrep=0 x2 BrepFacetRes=1 x2 DCRect=[107,207,407,307] x3
[[warnings]]
)file";

// DTK
inline const char* const kDtkExpected = R"file([[built on an empty store]]
NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 DCRect=[100,200,400,300] x2 BrepFacetRes=0.75 x1 ImportBrepAsBrep=1 x1
[[settings file]]
[settings]
import_params\dtk\brepfacetres=0.75
import_params\dtk\flag=36
import_params\prc\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
[[a second form built]]
ImportBrepAsBrep=1 x1 NeedMHBTree=0 x1 NeedCollectPropertiesInMHB=0 x1 BrepFacetRes=0.75 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ImportBrepAsBrep=0 x2 NeedMHBTree=0 x2 NeedCollectPropertiesInMHB=0 x2 BrepFacetRes=0.75 x1 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
import_params\dtk\brepfacetres=0.75
import_params\dtk\flag=0
import_params\prc\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
[[after Reset]]
ImportBrepAsBrep=0 x2 NeedMHBTree=0 x3 NeedCollectPropertiesInMHB=0 x3 BrepFacetRes=1 x2 DCRect=[107,207,407,307] x3
[[warnings]]
)file";

// DTK hub
inline const char* const kDtkHubExpected = R"file([[built on an empty store]]
NeedMHBTree=1 x1 DCRect=[0,0,0,0] x1
[[after the first OK]]
NeedMHBTree=1 x2 DCRect=[100,200,400,300] x2 BrepFacetRes=0.75 x1 ImportBrepAsBrep=1 x1 NeedCollectPropertiesInMHB=1 x1
[[settings file]]
[settings]
import_params\dtk\brepfacetres=0.75
import_params\dtk\flag=100
import_params\prc\dcrect="@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0\x64\0\0\0\xc8\0\0\x1\x90\0\0\x1,)"
[[a second form built]]
ImportBrepAsBrep=1 x1 NeedMHBTree=1 x1 NeedCollectPropertiesInMHB=1 x1 BrepFacetRes=0.75 x1 DCRect=[100,200,400,300] x1
[[after its OK]]
ImportBrepAsBrep=0 x2 NeedMHBTree=1 x2 NeedCollectPropertiesInMHB=0 x2 BrepFacetRes=0.75 x1 DCRect=[107,207,407,307] x2
[[settings file]]
[settings]
import_params\dtk\brepfacetres=0.75
import_params\dtk\flag=0
import_params\prc\dcrect=@Variant(\0\0\0\x7f\0\0\0\aDcRect\0\0\0\0k\0\0\0\xcf\0\0\x1\x97\0\0\x1\x33)
[[after Reset]]
ImportBrepAsBrep=0 x2 NeedMHBTree=1 x3 NeedCollectPropertiesInMHB=0 x2 BrepFacetRes=1 x2 DCRect=[107,207,407,307] x3
[[warnings]]
MHB cache properties
)file";

// RCS
inline const char* const kRcsExpected = R"file([[built on an empty store]]
[[after the first OK]]
ImportAsRcsPointCloud=0 x1 UseSpatialTreeForSelection=1 x1 DefaultColor=3153936 x1 PointSize=3 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Rcs=221
general\propertiestype=1
general\selectability\Rcs=Points
general\zoomstep=2
import_params\rcs\default_color=3153936
import_params\rcs\flag=5
import_params\rcs\pointsize=3
[[a second form built]]
PointSize=3 x1 ImportAsRcsPointCloud=0 x1 UseSpatialTreeForSelection=1 x1 DefaultColor=3153936 x1
[[after its OK]]
PointSize=1 x2 ImportAsRcsPointCloud=1 x2 UseSpatialTreeForSelection=1 x1 DefaultColor=591621 x2
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\Rcs=221
general\propertiestype=1
general\selectability\Rcs=Points
general\zoomstep=2
import_params\rcs\default_color=591621
import_params\rcs\flag=6
import_params\rcs\pointsize=1
[[after Reset]]
PointSize=1 x2 ImportAsRcsPointCloud=1 x2 UseSpatialTreeForSelection=0 x2 DefaultColor=12566463 x3
[[warnings]]
)file";

// PTS
inline const char* const kPtsExpected = R"file([[built on an empty store]]
ImportAsRcsPointCloud=0 x1
[[after the first OK]]
ImportAsRcsPointCloud=1 x2 DefaultColor=3153936 x1 PointSize=3 x1
[[settings file]]
[settings]
import_params\upc\default_color=3153936
import_params\upc\flag=3
import_params\upc\pointsize=3
[[a second form built]]
ImportAsRcsPointCloud=1 x2 PointSize=3 x1 DefaultColor=3153936 x1
[[after its OK]]
ImportAsRcsPointCloud=0 x3 PointSize=1 x2 DefaultColor=591621 x2 UseSpatialTreeForSelection=1 x1
[[settings file]]
[settings]
general\device=OpenGLES2
general\flag=1118
general\flag_device\upc=221
general\propertiestype=1
general\selectability\upc=Entity
general\zoomstep=2
import_params\upc\default_color=591621
import_params\upc\flag=4
import_params\upc\pointsize=1
[[after Reset]]
ImportAsRcsPointCloud=0 x3 PointSize=1 x2 DefaultColor=12566463 x3 UseSpatialTreeForSelection=0 x2
[[warnings]]
)file";

// General
inline const char* const kGeneralPageExpected = R"file([[settings file after the first OK]]
[settings]
general\device=GDI
general\flag=930
general\flag_device=228
general\propertiestype=1
general\selectability=Vertices
general\zoomstep=25.5
[[after Reset and OK]]
[settings]
general\device=OpenGLES2
general\flag=1502
general\flag_device=221
general\propertiestype=1
general\selectability=Default
general\zoomstep=2
[[settings file after the second OK]]
[settings]
general\device=OpenGL
general\flag=544
general\flag_device=228
general\propertiestype=0
general\selectability=Default
general\zoomstep=50
[[after Reset and OK]]
[settings]
general\device=OpenGLES2
general\flag=1502
general\flag_device=221
general\propertiestype=1
general\selectability=Default
general\zoomstep=2
[[messages]]
)file";

// General per format
inline const char* const kGeneralPerFormatPageExpected = R"file([[settings file after the first OK]]
[settings]
general\device=GDI
general\flag=930
general\flag_device=196
general\propertiestype=1
general\selectability=Geometries
general\zoomstep=25.5
[[after Reset and OK]]
[settings]
general\device=OpenGLES2
general\flag=1502
general\flag_device=221
general\propertiestype=1
general\selectability=Default
general\zoomstep=2
[[settings file after the second OK]]
[settings]
general\device=OpenGL
general\flag=544
general\flag_device=196
general\propertiestype=0
general\selectability=Default
general\zoomstep=50
[[after Reset and OK]]
[settings]
general\device=OpenGLES2
general\flag=1502
general\flag_device=221
general\propertiestype=1
general\selectability=Default
general\zoomstep=2
[[messages]]
)file";

// Performance
inline const char* const kPerformancePageExpected = R"file([[settings file after the first OK]]
[settings]
performanceflag=6422622
performancefps=45
[[after Reset and OK]]
[settings]
performanceflag=262177
performancefps=15
[[settings file after the second OK]]
[settings]
performanceflag=65630
performancefps=1
[[after Reset and OK]]
[settings]
performanceflag=262177
performancefps=15
[[messages]]
)file";

// Performance per format
inline const char* const kPerformancePerFormatPageExpected =
    R"file([[settings file after the first OK]]
[settings]
performanceflag=6422615
performancefps=45
[[after Reset and OK]]
[settings]
performanceflag=262177
performancefps=15
[[settings file after the second OK]]
[settings]
performanceflag=65623
performancefps=1
[[after Reset and OK]]
[settings]
performanceflag=262177
performancefps=15
[[messages]]
)file";

// Appearance
inline const char* const kAppearancePageExpected = R"file([[settings file after the first OK]]
[settings]
appearance\antialiasing=false
appearance\antialiasing2d=false
appearance\antialiasing2dlevel=2
appearance\antialiasing2dlevelext=0.25
appearance\antialiasing3dFor2d=false
appearance\antialiasingquality=4
appearance\bgcolor=3153936
appearance\highlight\color=2147541760
appearance\highlight\subentity=false
appearance\highlight\transparency=0.5
appearance\highlight\type=1
appearance\markup\color=3153952
appearance\markup\weight=98
appearance\shadowmapsizeoverride=4096
appearance\shadowparameters=0
appearance\shadowsoftnessoverride=3
appearance\shadowvsm=0.25
appearance\ssaoblurradius=15
appearance\ssaoenable=true
appearance\ssaoloops=127
appearance\ssaopower_2=3.25
appearance\ssaoradius=1.33
appearance\transparency\mode=3
[[after Reset and OK]]
[settings]
appearance\antialiasing=true
appearance\antialiasing2d=false
appearance\antialiasing2dlevel=2
appearance\antialiasing2dlevelext=0.25
appearance\antialiasing3dFor2d=false
appearance\antialiasingquality=4
appearance\bgcolor=16777215
appearance\highlight\color=2147541760
appearance\highlight\subentity=true
appearance\highlight\transparency=0.5
appearance\highlight\type=1
appearance\markup\color=255
appearance\markup\weight=3
appearance\shadowmapsizeoverride=0
appearance\shadowparameters=31
appearance\shadowsoftnessoverride=3
appearance\shadowvsm=0.25
appearance\ssaoblurradius=6
appearance\ssaoenable=false
appearance\ssaoloops=32
appearance\ssaopower_2=2
appearance\ssaoradius=1
appearance\transparency\mode=3
[[settings file after the second OK]]
[settings]
appearance\antialiasing=false
appearance\antialiasing2d=false
appearance\antialiasing2dlevel=2
appearance\antialiasing2dlevelext=0.25
appearance\antialiasing3dFor2d=false
appearance\antialiasingquality=4
appearance\bgcolor=591621
appearance\highlight\color=2147541760
appearance\highlight\subentity=false
appearance\highlight\transparency=0.5
appearance\highlight\type=1
appearance\markup\color=593413
appearance\markup\weight=1
appearance\shadowmapsizeoverride=0
appearance\shadowparameters=0
appearance\shadowsoftnessoverride=0
appearance\shadowvsm=0.5
appearance\ssaoblurradius=1
appearance\ssaoenable=true
appearance\ssaoloops=9
appearance\ssaopower_2=5.5
appearance\ssaoradius=2.55
appearance\transparency\mode=0
[[after Reset and OK]]
[settings]
appearance\antialiasing=true
appearance\antialiasing2d=false
appearance\antialiasing2dlevel=2
appearance\antialiasing2dlevelext=0.25
appearance\antialiasing3dFor2d=false
appearance\antialiasingquality=4
appearance\bgcolor=16777215
appearance\highlight\color=2147541760
appearance\highlight\subentity=true
appearance\highlight\transparency=0.5
appearance\highlight\type=1
appearance\markup\color=255
appearance\markup\weight=3
appearance\shadowmapsizeoverride=0
appearance\shadowparameters=31
appearance\shadowsoftnessoverride=3
appearance\shadowvsm=0.25
appearance\ssaoblurradius=6
appearance\ssaoenable=false
appearance\ssaoloops=32
appearance\ssaopower_2=2
appearance\ssaoradius=1
appearance\transparency\mode=3
[[messages]]
)file";

// Grid
inline const char* const kGridPageExpected = R"file([[settings file after the first OK]]
[settings]
grid\firstcnt=998
grid\firstpointx=2499.75
grid\firstpointy=2499.75
grid\firstpointz=2499.75
grid\flag=25114
grid\majorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xc2\xc2\xc2\xc2\xff\xff\0\0)
grid\minarea=0.001
grid\minorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xe6\xe6\xe6\xe6\xff\xff\0\0)
grid\originx=-4999.5
grid\originy=-4999.5
grid\originz=-4999.5
grid\secondcnt=998
grid\secondpointx=2499.75
grid\secondpointy=2499.75
grid\secondpointz=2499.75
grid\xdivide=2
grid\ydivide=2
[[after Reset and OK]]
[settings]
grid\firstcnt=0
grid\firstpointx=0
grid\firstpointy=0
grid\firstpointz=0
grid\flag=549
grid\majorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xc2\xc2\xc2\xc2\xff\xff\0\0)
grid\minarea=0.0001
grid\minorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xe6\xe6\xe6\xe6\xff\xff\0\0)
grid\originx=0
grid\originy=0
grid\originz=0
grid\secondcnt=0
grid\secondpointx=0
grid\secondpointy=0
grid\secondpointz=0
grid\xdivide=2
grid\ydivide=2
[[settings file after the second OK]]
[settings]
grid\firstcnt=-998
grid\firstpointx=4999.5
grid\firstpointy=4999.5
grid\firstpointz=4999.5
grid\flag=282
grid\majorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xc2\xc2\xc2\xc2\xff\xff\0\0)
grid\minarea=0.0001
grid\minorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xe6\xe6\xe6\xe6\xff\xff\0\0)
grid\originx=0
grid\originy=0
grid\originz=0
grid\secondcnt=-998
grid\secondpointx=4999.5
grid\secondpointy=4999.5
grid\secondpointz=4999.5
grid\xdivide=2
grid\ydivide=2
[[after Reset and OK]]
[settings]
grid\firstcnt=0
grid\firstpointx=0
grid\firstpointy=0
grid\firstpointz=0
grid\flag=549
grid\majorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xc2\xc2\xc2\xc2\xff\xff\0\0)
grid\minarea=0.0001
grid\minorcolor=@Variant(\0\0\0\x43\x1\xff\xff\xe6\xe6\xe6\xe6\xff\xff\0\0)
grid\originx=0
grid\originy=0
grid\originz=0
grid\secondcnt=0
grid\secondpointx=0
grid\secondpointy=0
grid\secondpointz=0
grid\xdivide=2
grid\ydivide=2
[[messages]]
)file";

// per-format records
inline const char* const kFormatRecordsExpected = R"file([[settings file]]
[settings]
general\device=OpenGL
general\flag=1502
general\flag_device\Dwg=249
general\propertiestype=1
general\selectability\Dwg=Faces
general\zoomstep=2
performanceflag\Dwg=-196567
performancefps=15
[[messages]]
)file";
