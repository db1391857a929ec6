#!/usr/bin/env python3
"""Writes a realistic IFC4X2 physical file of about the given size, the same bytes for the same
seed: a project with units and contexts, a site, a building and storeys; per storey walls, slabs
and columns with local placements, extruded rectangles, triangulated face sets with large
coordinate lists and faceted boundaries of poly loops; property sets with typed values; the spatial
containment, aggregation and property relationships.

    spf_generate.py OUT.ifc SIZE_MB [--seed N]
"""

import argparse
import random


class Out:
    def __init__(self, f):
        self.f = f
        self.n = 0
        self.size = 0
        self.chunks = []

    def rec(self, text):
        self.n += 1
        line = f"#{self.n}={text};\n"
        self.chunks.append(line)
        self.size += len(line)
        if len(self.chunks) > 4096:
            self.f.write("".join(self.chunks))
            self.chunks = []
        return self.n

    def close(self):
        self.f.write("".join(self.chunks))


GUID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"


def r(x):
    """A real in the writer's form."""
    t = repr(float(round(x, 3)))
    if "e" in t or "E" in t:
        return "0."
    if t.endswith(".0"):
        t = t[:-1]
    return t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("size_mb", type=float)
    ap.add_argument("--seed", type=int, default=29)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    target = int(a.size_mb * 1e6)

    def guid():
        return "'" + "".join(rnd.choice(GUID_CHARS) for _ in range(22)) + "'"

    with open(a.out, "w", newline="\n") as f:
        f.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                "FILE_NAME('generated.ifc','2026-01-01T00:00:00',('Kestrel'),('Kestrel'),"
                f"'spf_generate seed {a.seed}','Kestrel','');\n"
                "FILE_SCHEMA(('IFC4X2'));\nENDSEC;\nDATA;\n")
        o = Out(f)
        person = o.rec("IFCPERSON($,'Doe','Jane',$,$,$,$,$)")
        org = o.rec("IFCORGANIZATION($,'Harbour Works',$,$,$)")
        po = o.rec(f"IFCPERSONANDORGANIZATION(#{person},#{org},$)")
        app = o.rec(f"IFCAPPLICATION(#{org},'1.0','Kestrel','KST')")
        owner = o.rec(f"IFCOWNERHISTORY(#{po},#{app},$,.ADDED.,$,$,$,1700000000)")
        mm = o.rec("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)")
        m2 = o.rec("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)")
        rad = o.rec("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)")
        units = o.rec(f"IFCUNITASSIGNMENT((#{mm},#{m2},#{rad}))")
        origin = o.rec("IFCCARTESIANPOINT((0.,0.,0.))")
        z = o.rec("IFCDIRECTION((0.,0.,1.))")
        x = o.rec("IFCDIRECTION((1.,0.,0.))")
        world = o.rec(f"IFCAXIS2PLACEMENT3D(#{origin},#{z},#{x})")
        ctx = o.rec(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#{world},$)")
        body = o.rec(f"IFCGEOMETRICREPRESENTATIONSUBCONTEXT('Body','Model',*,*,*,*,#{ctx},$,.MODEL_VIEW.,$)")
        project = o.rec(f"IFCPROJECT({guid()},#{owner},'Generated',$,$,$,$,(#{ctx}),#{units})")
        sp = o.rec(f"IFCLOCALPLACEMENT($,#{world})")
        site = o.rec(f"IFCSITE({guid()},#{owner},'Site',$,$,#{sp},$,$,.ELEMENT.,(51,30,12,0),(4,17,1,0),0.,$,$)")
        bp = o.rec(f"IFCLOCALPLACEMENT(#{sp},#{world})")
        building = o.rec(f"IFCBUILDING({guid()},#{owner},'Building',$,$,#{bp},$,$,.ELEMENT.,0.,$,$)")
        o.rec(f"IFCRELAGGREGATES({guid()},#{owner},$,$,#{project},(#{site}))")
        o.rec(f"IFCRELAGGREGATES({guid()},#{owner},$,$,#{site},(#{building}))")
        storeys = []
        level = 0
        while o.size < target:
            level += 1
            spt = o.rec(f"IFCCARTESIANPOINT((0.,0.,{r(level * 3000.)}))")
            spa = o.rec(f"IFCAXIS2PLACEMENT3D(#{spt},$,$)")
            slp = o.rec(f"IFCLOCALPLACEMENT(#{bp},#{spa})")
            storey = o.rec(f"IFCBUILDINGSTOREY({guid()},#{owner},'Level {level}',$,$,#{slp},$,$,.ELEMENT.,"
                           f"{r(level * 3000.)})")
            storeys.append(storey)
            elements = []
            for i in range(200):
                if o.size >= target:
                    break
                p = o.rec(f"IFCCARTESIANPOINT(({r(rnd.uniform(0, 60000))},{r(rnd.uniform(0, 40000))},0.))")
                ap3 = o.rec(f"IFCAXIS2PLACEMENT3D(#{p},#{z},#{x})")
                lp = o.rec(f"IFCLOCALPLACEMENT(#{slp},#{ap3})")
                reps = []
                if i % 10 == 9:
                    npts = rnd.randint(150, 400)
                    pts = ",".join(f"({r(rnd.uniform(-500, 500))},{r(rnd.uniform(-500, 500))},"
                                   f"{r(rnd.uniform(0, 3000))})"
                                   for _ in range(npts))
                    plist = o.rec(f"IFCCARTESIANPOINTLIST3D(({pts}),$)")
                    tris = ",".join(f"({rnd.randint(1, npts)},{rnd.randint(1, npts)},{rnd.randint(1, npts)})"
                                    for _ in range(npts * 2))
                    reps.append(o.rec(f"IFCTRIANGULATEDFACESET(#{plist},$,.T.,({tris}),$)"))
                elif i % 10 == 5:
                    faces = []
                    for _ in range(6):
                        corner = [o.rec(f"IFCCARTESIANPOINT(({r(rnd.uniform(0, 900))},{r(rnd.uniform(0, 900))},"
                                        f"{r(rnd.uniform(0, 900))}))")
                                  for _ in range(4)]
                        loop = o.rec("IFCPOLYLOOP((" + ",".join(f"#{c}" for c in corner) + "))")
                        bound = o.rec(f"IFCFACEOUTERBOUND(#{loop},.T.)")
                        faces.append(o.rec(f"IFCFACE((#{bound}))"))
                    shell = o.rec("IFCCLOSEDSHELL((" + ",".join(f"#{fc}" for fc in faces) + "))")
                    reps.append(o.rec(f"IFCFACETEDBREP(#{shell})"))
                else:
                    pp = o.rec("IFCCARTESIANPOINT((0.,0.))")
                    p2 = o.rec(f"IFCAXIS2PLACEMENT2D(#{pp},$)")
                    prof = o.rec(f"IFCRECTANGLEPROFILEDEF(.AREA.,$,#{p2},{r(rnd.uniform(200, 6000))},"
                                 f"{r(rnd.uniform(100, 400))})")
                    reps.append(o.rec(f"IFCEXTRUDEDAREASOLID(#{prof},#{world},#{z},{r(rnd.uniform(2500, 3500))})"))
                items = ",".join(f"#{s}" for s in reps)
                shape = o.rec(f"IFCSHAPEREPRESENTATION(#{body},'Body','SweptSolid',({items}))")
                pds = o.rec(f"IFCPRODUCTDEFINITIONSHAPE($,$,(#{shape}))")
                kind = rnd.choice(("IFCWALL", "IFCSLAB", "IFCCOLUMN", "IFCBEAM"))
                pre = {"IFCWALL": ".SOLIDWALL.", "IFCSLAB": ".FLOOR.", "IFCCOLUMN": ".COLUMN.",
                       "IFCBEAM": ".BEAM."}[kind]
                el = o.rec(f"{kind}({guid()},#{owner},'{kind[3:].title()} {level}-{i}','Generated ''element''',"
                           f"$,#{lp},#{pds},'T{i}',{pre})")
                elements.append(el)
                props = [
                    o.rec(f"IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('R-{level}-{i}'),$)"),
                    o.rec(f"IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN({rnd.choice(('.T.', '.F.'))}),$)"),
                    o.rec("IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,"
                          f"IFCTHERMALTRANSMITTANCEMEASURE({r(rnd.uniform(0.1, 3))}),$)"),
                    o.rec(f"IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('REI{rnd.choice((30, 60, 90))}'),$)"),
                ]
                members = ",".join(f"#{q}" for q in props)
                pset = o.rec(f"IFCPROPERTYSET({guid()},#{owner},'Pset_Common',$,({members}))")
                o.rec(f"IFCRELDEFINESBYPROPERTIES({guid()},#{owner},$,$,(#{el}),#{pset})")
            if elements:
                held = ",".join(f"#{e}" for e in elements)
                o.rec(f"IFCRELCONTAINEDINSPATIALSTRUCTURE({guid()},#{owner},$,$,({held}),#{storey})")
        o.rec(f"IFCRELAGGREGATES({guid()},#{owner},$,$,#{building},(" + ",".join(f"#{s}" for s in storeys) + "))")
        o.close()
        f.write("ENDSEC;\nEND-ISO-10303-21;\n")


if __name__ == "__main__":
    main()
